#include "platform/ui/qt/form.h"

#include "platform/ui/qt/actions.h"
#include "platform/ui/qt/application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <optional>

namespace ui {

TForm::TForm(QWidget* owner) : QWidget(owner, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose, false);
}

TForm::~TForm() {
    if (!shortcutActions_.empty())
        qApp->removeEventFilter(this);
}

void TForm::SetCaption(const std::string& utf8) {
    setWindowTitle(Str(utf8));
}
std::string TForm::Caption() const {
    return windowTitle().toStdString();
}

void TForm::SetClientSize(int width, int height) {
    resize(width, height);
}

void TForm::SetBorder(TBorderStyle style, bool minimizeBox, bool maximizeBox) {
    Qt::WindowFlags flags =
        Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (minimizeBox)
        flags |= Qt::WindowMinimizeButtonHint;
    if (maximizeBox && style == bsSizeable)
        flags |= Qt::WindowMaximizeButtonHint;
    if (windowFlags() & Qt::WindowStaysOnTopHint)
        flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
    if (style == bsSingle)
        setFixedSize(size());
}

void TForm::SetStayOnTop(bool stayOnTop) {
    setWindowFlag(Qt::WindowStaysOnTopHint, stayOnTop);
}

void TForm::SetColor(TColor color) {
    QPalette p = palette();
    p.setColor(QPalette::Window, ColorToQColor(color));
    setPalette(p);
    setAutoFillBackground(true);
}

void TForm::AfterConstruction() {
    if (OnCreate)
        Dispatch([this] { OnCreate(this); });
}

TCloseAction TForm::DoClose() {
    // A modal form hides by default; the main form's close ends the program.
    TCloseAction action = caHide;
    if (OnClose)
        Dispatch([&] { OnClose(this, action); });
    return action;
}

TModalResult TForm::ShowModal() {
    setWindowModality(Qt::ApplicationModal);
    modalResult_ = mrNone;
    show();
    raise();
    activateWindow();
    QEventLoop loop;
    modalLoop_ = &loop;
    TCloseAction action = caHide;
    for (;;) {
        if (modalResult_ == mrNone)
            loop.exec(QEventLoop::DialogExec);
        action = DoClose();
        if (action != caNone)
            break;
        modalResult_ = mrNone;
    }
    modalLoop_ = nullptr;
    const TModalResult result = modalResult_;
    hide();
    setWindowModality(Qt::NonModal);
    if (action == caFree)
        deleteLater();
    return result;
}

void TForm::SetModalResult(TModalResult result) {
    modalResult_ = result;
    if (modalLoop_ && result != mrNone)
        modalLoop_->quit();
}

void TForm::Close() {
    if (modalLoop_) {
        SetModalResult(mrCancel);
        return;
    }
    close();
}

void TForm::closeEvent(QCloseEvent* event) {
    if (modalLoop_) {
        // The modal loop runs the close protocol once it has ended.
        event->ignore();
        SetModalResult(mrCancel);
        return;
    }
    if (DoClose() == caNone) {
        event->ignore();
        return;
    }
    event->accept();
    emit Closed();
}

namespace {

// Waits for an X11 window manager to put a window in its frame, which it does
// some time after the window was shown (later still on a busy machine), and
// then runs `framed` once. Qt tells nothing when the frame appears, so the
// frame is looked at whenever the window is exposed, moved or resized, and a
// few times a second besides, for up to half a minute; a window that has no
// frame by then gets none. It also goes when `stillWanted` says the wait is
// pointless (the window was hidden meanwhile).
class FrameWatch : public QObject {
public:
    FrameWatch(QWindow* window, std::function<std::optional<FrameMargins>()> frame,
               std::function<bool()> stillWanted, std::function<void(FrameMargins)> framed)
        : QObject(window), frame_(std::move(frame)), stillWanted_(std::move(stillWanted)),
          framed_(std::move(framed)) {
        window->installEventFilter(this);
        timer_.setInterval(40);
        connect(&timer_, &QTimer::timeout, this, &FrameWatch::Check);
        timer_.start();
        clock_.start();
    }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::Expose || type == QEvent::Move || type == QEvent::Resize)
            QMetaObject::invokeMethod(this, &FrameWatch::Check, Qt::QueuedConnection);
        return false;
    }

private:
    void Check() {
        if (done_)
            return;
        const qint64 now = clock_.elapsed();
        if (!stillWanted_() || now > kPatienceMs) {
            Finish();
            return;
        }
        // While the manager builds the frame, Qt can see a part of it (a
        // border without its title bar, say): only a frame that stays the
        // same for a moment is the one the window keeps.
        const std::optional<FrameMargins> frame = frame_();
        if (!frame) {
            seen_.reset();
            return;
        }
        if (seen_ && *seen_ == *frame) {
            if (now - seenAt_ >= kSettleMs) {
                Finish();
                framed_(*frame);
            }
            return;
        }
        seen_ = frame;
        seenAt_ = now;
    }
    void Finish() {
        done_ = true;
        timer_.stop();
        deleteLater();
    }

    static constexpr qint64 kPatienceMs = 30000;
    static constexpr qint64 kSettleMs = 100;
    std::function<std::optional<FrameMargins>()> frame_;
    std::function<bool()> stillWanted_;
    std::function<void(FrameMargins)> framed_;
    QTimer timer_;
    QElapsedTimer clock_;
    std::optional<FrameMargins> seen_;
    qint64 seenAt_ = 0;
    bool done_ = false;
};

} // namespace

void TForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (position_ == poScreenCenter && !positioned_) {
        positioned_ = true;
        const FrameMargins frame = Frame();
        CentreOnScreen(frame);
        // Under an X11 window manager the frame exists only once the manager
        // has put the window in it: centre it again then, frame included. The
        // user cannot have moved it before: the frame is what one drags.
        if (!HasFrame(frame) && windowHandle())
            new FrameWatch(
                windowHandle(),
                [this]() -> std::optional<FrameMargins> {
                    if (const FrameMargins known = Frame();
                        !geometry().isEmpty() && HasFrame(known))
                        return known;
                    return std::nullopt;
                },
                [this] { return isVisible(); },
                [this](FrameMargins known) { CentreOnScreen(known); });
    }
}

FrameMargins TForm::Frame() const {
    const QRect outer = frameGeometry();
    const QRect client = geometry();
    return {client.left() - outer.left(), client.top() - outer.top(),
            outer.right() - client.right(), outer.bottom() - client.bottom()};
}

bool TForm::HasFrame(const FrameMargins& frame) {
    // While the manager reparents the window, Qt can briefly report sizes that
    // give no sensible frame; only margins a frame can have count.
    const auto plausible = [](int margin) { return margin >= 0 && margin <= 256; };
    if (!plausible(frame.left) || !plausible(frame.top) || !plausible(frame.right) ||
        !plausible(frame.bottom))
        return false;
    return frame.left != 0 || frame.top != 0 || frame.right != 0 || frame.bottom != 0;
}

void TForm::CentreOnScreen(const FrameMargins& frame) {
    QScreen* screen = this->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const ScreenPoint at = CentredFramePosition({area.x(), area.y(), area.width(), area.height()},
                                                width(), height(), frame);
    move(at.x, at.y);
}

void TForm::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && defaultButton_ &&
        defaultButton_->isEnabled() && defaultButton_->isVisible()) {
        defaultButton_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TForm::AddShortcutAction(TAction* action) {
    if (shortcutActions_.empty())
        qApp->installEventFilter(this);
    shortcutActions_.push_back(action);
}

bool TForm::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == this && (type == QEvent::WindowBlocked || type == QEvent::WindowDeactivate)) {
        shortcutGate_.Interrupt();
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride && type != QEvent::KeyRelease)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (type == QEvent::KeyRelease) {
        if (!key->isAutoRepeat())
            shortcutGate_.Release(key->key());
        return false;
    }
    // The menu bar has the keyboard after Alt or while one of its menus is open.
    const bool menuHasKeyboard = QApplication::activePopupWidget() != nullptr ||
                                 qobject_cast<QMenuBar*>(QApplication::focusWidget()) != nullptr;
    // A key press that the focused widget ignores reaches this filter again for
    // each parent; the gate gives the same answer each time.
    const bool mayAct = type == QEvent::KeyPress &&
                        shortcutGate_.Press(key->key(), key->isAutoRepeat(), menuHasKeyboard);
    if (menuHasKeyboard)
        return false;
    for (TAction* action : shortcutActions_) {
        if (!action->isEnabled() ||
            !KeyMatchesShortCut(key->key(), key->modifiers(), action->ShortCut))
            continue;
        if (type == QEvent::ShortcutOverride) {
            // Claim the key so that no widget's own shortcut handling takes it;
            // the key press that follows runs the action.
            event->accept();
            return true;
        }
        // A repeat the gate refuses is still the window's key: no control sees it.
        if (mayAct)
            action->Execute();
        return true;
    }
    return false;
}

} // namespace ui

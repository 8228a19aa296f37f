// The form's peer on Qt: a top-level window with the form's border, centring,
// modal loop, close box and key preview.

#include "platform/ui/forms.h"
#include "platform/ui/qt/backend.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QIcon>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <optional>

namespace ui::qt {

namespace {

// Waits for an X11 window manager to put a window in its frame, which it does
// some time after the window was shown (later still on a busy machine), and
// then runs `framed`. Qt tells nothing when the frame appears, so the
// frame is looked at whenever the window is exposed, moved or resized, and a
// few times a second besides, for up to half a minute; a window that has no
// frame by then gets none. A frame that changes again shortly after it seemed
// settled (or after the one the window was first placed for) runs `framed`
// again. It also goes when `stillWanted` says the wait is pointless (the
// window was hidden meanwhile).
class FrameWatch : public QObject {
public:
    // `applied`: the frame the window was placed for already, if any.
    FrameWatch(QWindow* window, std::function<std::optional<FrameMargins>()> frame,
               std::function<bool()> stillWanted, std::function<void(FrameMargins)> framed,
               std::optional<FrameMargins> applied)
        : QObject(window), frame_(std::move(frame)), stillWanted_(std::move(stillWanted)),
          framed_(std::move(framed)), applied_(applied) {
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
            if (now - seenAt_ >= kSettleMs && applied_ != frame) {
                applied_ = frame;
                appliedAt_ = now;
                framed_(*frame);
            }
            // On a busy machine a part of the frame can stay for longer than
            // the settling time: a frame that changes soon after is the one
            // the window keeps, and it is placed again for that one.
            if (applied_ && now - appliedAt_ >= kFollowMs)
                Finish();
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
    static constexpr qint64 kFollowMs = 5000;
    std::function<std::optional<FrameMargins>()> frame_;
    std::function<bool()> stillWanted_;
    std::function<void(FrameMargins)> framed_;
    QTimer timer_;
    QElapsedTimer clock_;
    std::optional<FrameMargins> seen_;
    qint64 seenAt_ = 0;
    std::optional<FrameMargins> applied_;
    qint64 appliedAt_ = 0;
    bool done_ = false;
};

} // namespace

namespace {

// The innermost control of the tree under `parent` whose widget is `focus`
// or holds it; nullptr for none.
TWinControl* ControlHolding(const TWinControl& parent, const QWidget* focus) {
    if (!focus)
        return nullptr;
    for (int i = 0; i < parent.ControlCount(); ++i) {
        auto* control = dynamic_cast<TWinControl*>(parent.Controls(i));
        const QWidget* widget = control ? WidgetOf(control) : nullptr;
        if (!widget || (widget != focus && !widget->isAncestorOf(focus)))
            continue;
        TWinControl* inner = ControlHolding(*control, focus);
        return inner ? inner : control;
    }
    return nullptr;
}

class QtFormWindow : public QtWindow {
public:
    QtFormWindow(TForm& form, QWidget* owner) : QtWindow(form, owner, Qt::Window), form_(form) {
        setAttribute(Qt::WA_DeleteOnClose, false);
        setAutoFillBackground(true);
        qApp->installEventFilter(this);
    }
    ~QtFormWindow() override { qApp->removeEventFilter(this); }

    // The form chooses which control the keyboard goes to; the window only
    // knows which widget had it (a list's in-place editor is the list's). A
    // hidden window's widget that asks for the focus gets it once shown, and
    // the widget that still has it keeps it as it is.
    void FocusChosenControl() {
        QWidget* focus = focusWidget();
        TWinControl* last = ControlHolding(form_, focus);
        TWinControl* chosen = form_.ControlToFocus(last);
        if (chosen == last && focus)
            return;
        if (QWidget* widget = WidgetOf(chosen))
            widget->setFocus();
    }

    TForm& form_;
    QEventLoop* modalLoop_ = nullptr;
    bool fixedSize_ = false;

protected:
    void closeEvent(QCloseEvent* event) override {
        if (form_.CloseQuery())
            event->accept();
        else
            event->ignore();
    }

    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        if (!form_.CentresAsItShows())
            return;
        const FrameMargins frame = Frame();
        CentreOnScreen(frame);
        // Under an X11 window manager the frame exists only once the manager
        // has put the window in it, and what Qt knows of it at first can be a
        // part of it: centre it again once the frame has settled, frame
        // included. The user cannot have moved it before: the frame is what
        // one drags.
        if (windowHandle())
            new FrameWatch(
                windowHandle(),
                [this]() -> std::optional<FrameMargins> {
                    if (const FrameMargins known = Frame();
                        !geometry().isEmpty() && HasFrame(known))
                        return known;
                    return std::nullopt;
                },
                [this] { return isVisible(); },
                [this](FrameMargins known) {
                    if (!isMaximized() && !isFullScreen())
                        CentreOnScreen(known);
                },
                HasFrame(frame) ? std::optional<FrameMargins>(frame) : std::nullopt);
    }

    void keyPressEvent(QKeyEvent* event) override {
        const TShortCut key = ShortCutOfKey(event->key(), event->modifiers());
        if (!form_.DialogKey(key))
            QWidget::keyPressEvent(event);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::Enter)
            return QtWindow::eventFilter(watched, event);
        if (watched == this && type == QEvent::WindowActivate) {
            FocusChosenControl();
            return false;
        }
        if (watched == this &&
            (type == QEvent::WindowBlocked || type == QEvent::WindowDeactivate)) {
            form_.Deactivated();
            return false;
        }
        if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride &&
            type != QEvent::KeyRelease)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != this)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // The gate knows keys by Qt's code alone: a release comes without the
        // modifiers its press had.
        const int code = key->key();
        if (type == QEvent::KeyRelease) {
            if (!key->isAutoRepeat())
                form_.PreviewKeyUp(code);
            return false;
        }
        // The menu bar has the keyboard after Alt or while one of its menus is open.
        const bool menuHasKeyboard =
            QApplication::activePopupWidget() != nullptr ||
            qobject_cast<QMenuBar*>(QApplication::focusWidget()) != nullptr;
        const TShortCut shortcut = ShortCutOfKey(code, key->modifiers());
        if (type == QEvent::ShortcutOverride) {
            // Claim the key so that no widget's own shortcut handling takes it;
            // the key press that follows runs the action.
            if (!menuHasKeyboard && form_.ShortCutAction(shortcut)) {
                event->accept();
                return true;
            }
            return false;
        }
        // A key press that the focused widget ignores reaches this filter again
        // for each parent; the gate gives the same answer each time.
        return form_.PreviewKey(shortcut, code, key->isAutoRepeat(), menuHasKeyboard);
    }

private:
    // The frame's widths as far as they are known: none before an X11 window
    // manager has framed the window.
    FrameMargins Frame() const {
        const QRect outer = frameGeometry();
        const QRect client = geometry();
        return {client.left() - outer.left(), client.top() - outer.top(),
                outer.right() - client.right(), outer.bottom() - client.bottom()};
    }
    static bool HasFrame(const FrameMargins& frame) {
        // While the manager reparents the window, Qt can briefly report sizes
        // that give no sensible frame; only margins a frame can have count.
        const auto plausible = [](int margin) { return margin >= 0 && margin <= 256; };
        if (!plausible(frame.left) || !plausible(frame.top) || !plausible(frame.right) ||
            !plausible(frame.bottom))
            return false;
        return frame.left != 0 || frame.top != 0 || frame.right != 0 || frame.bottom != 0;
    }
    // Centres the window with this frame where the form asks: on its screen's
    // free area, or over its owner.
    void CentreOnScreen(const FrameMargins& frame) {
        QScreen* screen = this->screen();
        if (!screen)
            return;
        const QRect work = screen->availableGeometry();
        std::optional<ScreenRect> ownerFrame;
        if (const QWidget* owner = parentWidget()) {
            const QRect outer = owner->frameGeometry();
            ownerFrame = ScreenRect{outer.x(), outer.y(), outer.width(), outer.height()};
        }
        const ScreenPoint at = CentredFramePosition(
            form_.CentringArea({work.x(), work.y(), work.width(), work.height()}, ownerFrame),
            width(), height(), frame);
        move(at.x, at.y);
    }
};

class QtFormPeer : public QtPeer<TFormPeer> {
public:
    QtFormPeer(TForm& form, QtFormWindow* window) : QtPeer(form, window), window_(window) {}

    void SetBounds(const TRect& bounds) override {
        // The window manager places the window; the form states its size.
        if (window_->fixedSize_)
            window_->setFixedSize(bounds.Width(), bounds.Height());
        else
            window_->resize(bounds.Width(), bounds.Height());
    }
    void SetVisible(bool visible) override {
        if (visible) {
            window_->FocusChosenControl();
            window_->show();
            return;
        }
        window_->hide();
        window_->setWindowModality(Qt::NonModal);
    }
    void SetCaption(std::string_view utf8) override { window_->setWindowTitle(Str(utf8)); }
    void SetColor(TColor color) override {
        QPalette p = window_->palette();
        p.setColor(QPalette::Window, ColorToQColor(color));
        window_->setPalette(p);
    }
    void SetBorder(TFormBorderStyle style, bool minimizeBox, bool maximizeBox) override {
        Qt::WindowFlags flags =
            Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (minimizeBox)
            flags |= Qt::WindowMinimizeButtonHint;
        if (maximizeBox)
            flags |= Qt::WindowMaximizeButtonHint;
        if (window_->windowFlags() & Qt::WindowStaysOnTopHint)
            flags |= Qt::WindowStaysOnTopHint;
        window_->setWindowFlags(flags);
        window_->fixedSize_ = style == bsSingle;
        if (window_->fixedSize_)
            window_->setFixedSize(window_->size());
    }
    void SetMinClientHeight(int height) override {
        if (!window_->fixedSize_)
            window_->setMinimumHeight(height);
    }
    void SetStayOnTop(bool stayOnTop) override {
        window_->setWindowFlag(Qt::WindowStaysOnTopHint, stayOnTop);
    }
    void SetIcon(std::string_view resourceName) override {
        window_->setWindowIcon(QIcon(QStringLiteral(":/") + Str(resourceName)));
    }
    void RunModal() override {
        window_->setWindowModality(Qt::ApplicationModal);
        window_->FocusChosenControl();
        window_->show();
        window_->raise();
        window_->activateWindow();
        QEventLoop loop;
        window_->modalLoop_ = &loop;
        loop.exec(QEventLoop::DialogExec);
        if (window_)
            window_->modalLoop_ = nullptr;
    }
    void EndModal() override {
        if (window_->modalLoop_)
            window_->modalLoop_->quit();
    }
    platform::HWND Handle() const override {
        return reinterpret_cast<platform::HWND>(window_->winId());
    }

private:
    QPointer<QtFormWindow> window_;
};

} // namespace

std::unique_ptr<TFormPeer> QtPeers::CreateFormPeer(TForm& form) {
    return std::make_unique<QtFormPeer>(form, new QtFormWindow(form, ParentWidgetFor(form)));
}

} // namespace ui::qt

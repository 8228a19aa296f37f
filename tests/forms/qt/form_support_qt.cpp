// The form tests' input and windows on Qt: test events on the offscreen
// platform, modal windows found as Qt's active modal widget.

#include "../form_support.h"
#include "../form_support_backend.h"

#include "platform/ui/application.h"
#include "platform/ui/qt/backend.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QEventLoop>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>

namespace formtest {

namespace {

// Turns the form tests' requests into Qt events and reads the outcome back from the widgets. A
// helper finds the widget behind a control of the layer, translates key, button and modifiers into
// Qt's own, and delivers the event directly, so the handlers have run by the time it returns. Work
// that Qt puts off, such as deferred deletion, waits for ProcessEvents or another event loop. A
// missing window is mostly recorded as a non-fatal failure, after which the test goes on. The URL
// handler is shared by successive UrlCatchers, so one catcher at a time may be alive.
Qt::Key QtKey(int key) {
    switch (key) {
    case kBack:
        return Qt::Key_Backspace;
    case kTab:
        return Qt::Key_Tab;
    case kReturn:
        return Qt::Key_Return;
    case kEscape:
        return Qt::Key_Escape;
    case kSpace:
        return Qt::Key_Space;
    case kHome:
        return Qt::Key_Home;
    case kLeft:
        return Qt::Key_Left;
    case kUp:
        return Qt::Key_Up;
    case kRight:
        return Qt::Key_Right;
    case kDown:
        return Qt::Key_Down;
    case kDelete:
        return Qt::Key_Delete;
    case kAlt:
        return Qt::Key_Alt;
    case kEnd:
        return Qt::Key_End;
    default:
        break;
    }
    // Qt numbers its function keys in a row too, so the offset carries over: 0x74 is 4 past the
    // first and gives Qt::Key_F5.
    if (key >= 0x70 && key <= 0x87) // F1 .. F24
        return static_cast<Qt::Key>(Qt::Key_F1 + (key - 0x70));
    // Letters must be passed as capitals: 'p' is 0x70 and has already been taken for F1 by the
    // range above.
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return static_cast<Qt::Key>(key); // Qt's letter and digit codes are ASCII
    // The failure does not stop the test; the caller still sends its event, with the unknown key.
    ADD_FAILURE() << "no Qt key for virtual key " << key;
    return Qt::Key_unknown;
}

// The key is needed beside the mask because a press of Alt itself carries Alt's modifier, even
// when the caller passes no modifiers.
Qt::KeyboardModifiers QtMods(int key, unsigned mods) {
    Qt::KeyboardModifiers m;
    if (mods & kShiftMod)
        m |= Qt::ShiftModifier;
    if (mods & kCtrlMod)
        m |= Qt::ControlModifier;
    if ((mods & kAltMod) || key == kAlt)
        m |= Qt::AltModifier;
    if (mods & kKeypadMod)
        m |= Qt::KeypadModifier;
    return m;
}

// The modifier stays set beside the changed key: kTab with kShiftMod becomes Key_Backtab here, and
// QtMods still adds ShiftModifier. HoldKey and RepeatKey take no modifiers and call QtKey
// directly.
Qt::Key QtKeyWithMods(int key, unsigned mods) {
    // Shift+Tab is its own key to Qt; Enter on the keypad too.
    if (key == kTab && (mods & kShiftMod))
        return Qt::Key_Backtab;
    if (key == kReturn && (mods & kKeypadMod))
        return Qt::Key_Enter;
    return QtKey(key);
}

Qt::MouseButton QtButton(ui::TMouseButton button) {
    switch (button) {
    case ui::mbRight:
        return Qt::RightButton;
    case ui::mbMiddle:
        return Qt::MiddleButton;
    case ui::mbLeft:
        break;
    }
    return Qt::LeftButton;
}

// Can return null after recording the failure, so a caller has to test the result before using it.
// Where a missing window is an ordinary answer, as in IsShown, WidgetOf is asked directly instead.
QWidget* Widget(const ui::TWinControl* control) {
    QWidget* widget = ui::qt::WidgetOf(control);
    if (!widget)
        ADD_FAILURE() << "no window for " << control->Name();
    return widget;
}

// Where a control's mouse goes: its own window, or for a graphic control the
// window of its parent, at the control's place there.
QWidget* MouseTarget(ui::TControl* control, int& x, int& y) {
    if (auto* window = dynamic_cast<ui::TWinControl*>(control)) {
        QWidget* widget = Widget(window);
        // A list's rows and a memo's text are on their scroll area's viewport.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
            return area->viewport();
        return widget;
    }
    // The caller's point is moved in place from the control's coordinates to its parent's: (5, 5)
    // on a control at Left 40, Top 10 becomes (45, 15).
    x += control->Left();
    y += control->Top();
    return Widget(control->Parent());
}

// `button` is the one whose change caused the event and `held` are those down during it; a plain
// move therefore has no button, even in a drag.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button,
               Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// With no window at all two failures are recorded, Widget's and this one, since the cast passes
// null through.
QTreeView* ListWidget(ui::TListView* list) {
    auto* view = qobject_cast<QTreeView*>(Widget(list));
    if (!view)
        ADD_FAILURE() << list->Name() << " is no tree view";
    return view;
}

// The point is in the viewport's coordinates, so a click at it has to be sent to view->viewport()
// and not to the view. It is the middle of the row's cell in column 0, and the row must exist in
// the model.
QPoint RowPoint(QTreeView* view, int row) {
    return view->visualRect(view->model()->index(row, 0)).center();
}

// Takes the addresses Qt's desktop services would hand to a browser.
class UrlHandler : public QObject {
    Q_OBJECT
public:
    // Null while no UrlCatcher lives. The handler object stays behind between catchers, and an
    // address arriving then is dropped.
    UrlCatcher* catcher = nullptr;
public slots:
    // Qt calls this by the name given to setUrlHandler, so it must stay a slot called `open` that
    // takes a QUrl; a rename would still compile but catch nothing.
    void open(const QUrl& url) {
        if (!catcher)
            return;
        catcher->desktop.push_back(url.toString().toStdString());
    }
};
// Made by the first UrlCatcher and reused by later ones.
UrlHandler* urlHandler = nullptr;

} // namespace

// --- Input ----------------------------------------------------------------------

void KeyClick(ui::TWinControl* target, int key, unsigned mods) {
    if (QWidget* widget = Widget(target))
        QTest::keyClick(widget, QtKeyWithMods(key, mods), QtMods(key, mods));
}

void KeyClickFocused(int key, unsigned mods) {
    QWidget* focus = QApplication::focusWidget();
    // An open popup such as a menu can take keys though no widget has the focus, so it is the
    // second choice before giving up.
    if (!focus)
        focus = QApplication::activePopupWidget();
    if (!focus) {
        ADD_FAILURE() << "nothing has the keyboard focus";
        return;
    }
    QTest::keyClick(focus, QtKeyWithMods(key, mods), QtMods(key, mods));
}

void TypeText(const std::string& utf8) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) {
        ADD_FAILURE() << "nothing has the keyboard focus";
        return;
    }
    // QTest types Latin-1 only; other letters come as the key events an input
    // method gives: an unknown key carrying its text.
    for (const QChar c : QString::fromStdString(utf8)) {
        // For "aé" the first letter is an ordinary key click, while the second, U+00E9, takes the
        // event pair below. All letters go to the widget focused at the start, even if one of them
        // moves the focus.
        if (c.unicode() < 0x80) {
            QTest::keyClick(focus, static_cast<char>(c.unicode()));
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(focus, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(focus, &release);
    }
}

void HoldKey(ui::TWinControl* target, int key, int repeats,
             const std::function<void()>& whileHeld) {
    QWidget* widget = Widget(target);
    if (!widget)
        return;
    const Qt::Key qtKey = QtKey(key);
    // Runs the callback after the press has been handled, the first one included: with `repeats` 2
    // there are three presses, three callbacks and one release.
    auto press = [&](bool repeat) {
        // Auto-repeated presses go to whatever has the keyboard by then.
        QWidget* to = repeat && QApplication::focusWidget() ? QApplication::focusWidget() : widget;
        QKeyEvent event(QEvent::KeyPress, qtKey, Qt::NoModifier, QString(), repeat);
        QApplication::sendEvent(to, &event);
        if (whileHeld)
            whileHeld();
    };
    press(false);
    for (int i = 0; i < repeats; ++i)
        press(true);
    // The focus is looked up again because a press or the callback may have moved it; the release
    // then reaches the widget that has the keyboard now.
    QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : widget;
    QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier);
    QApplication::sendEvent(to, &release);
}

// x and y are copies that MouseTarget may shift, so the QPoint has to be built after that call, as
// it is in all the mouse helpers.
void MousePress(ui::TControl* control, int x, int y, ui::TMouseButton button) {
    if (QWidget* widget = MouseTarget(control, x, y))
        QTest::mousePress(widget, QtButton(button), {}, QPoint(x, y));
}

void MouseMove(ui::TControl* control, int x, int y, bool leftHeld) {
    QWidget* widget = MouseTarget(control, x, y);
    if (!widget)
        return;
    // Sent as a bare event so that the held button can be stated outright, without a press before
    // it.
    SendMouse(widget, QEvent::MouseMove, QPoint(x, y), Qt::NoButton,
              leftHeld ? Qt::LeftButton : Qt::NoButton);
}

void MouseRelease(ui::TControl* control, int x, int y, ui::TMouseButton button) {
    if (QWidget* widget = MouseTarget(control, x, y))
        QTest::mouseRelease(widget, QtButton(button), {}, QPoint(x, y));
}

void MouseClick(ui::TControl* control, int x, int y, ui::TMouseButton button) {
    if (QWidget* widget = MouseTarget(control, x, y))
        QTest::mouseClick(widget, QtButton(button), {}, QPoint(x, y));
}

void MouseDoubleClick(ui::TControl* control, int x, int y, ui::TMouseButton button) {
    if (QWidget* widget = MouseTarget(control, x, y))
        QTest::mouseDClick(widget, QtButton(button), {}, QPoint(x, y));
}

void MouseEnter(ui::TControl* control) {
    // A control with a window of its own gets an enter event at its middle. A graphic control has
    // none, so it gets a move: one of 40 by 20 at (10, 10) sees the pointer at (30, 20) of its
    // parent.
    if (auto* window = dynamic_cast<ui::TWinControl*>(control)) {
        QWidget* widget = Widget(window);
        const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
        QEnterEvent event(at, at, widget->mapToGlobal(at));
        QApplication::sendEvent(widget, &event);
        return;
    }
    // The pointer arrives over the control inside its parent's window.
    MouseMove(control, control->Width() / 2, control->Height() / 2);
}

void MouseLeave(ui::TControl* control) {
    auto* window = dynamic_cast<ui::TWinControl*>(control);
    // For a graphic control the whole parent window is left, as Qt knows no smaller area there.
    QWidget* widget = Widget(window ? window : control->Parent());
    if (!widget)
        return;
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

void ClickRow(ui::TListView* list, int row) {
    // Comes before the row's place is measured, since RowPoint goes by what the view's model holds
    // at that moment.
    list->Items()->Flush();
    if (QTreeView* view = ListWidget(list))
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, RowPoint(view, row));
}

void DoubleClickRow(ui::TListView* list, int row, ui::TMouseButton button) {
    list->Items()->Flush();
    if (QTreeView* view = ListWidget(list))
        QTest::mouseDClick(view->viewport(), QtButton(button), {}, RowPoint(view, row));
}

void ClickHeader(ui::TListView* list, int column) {
    QTreeView* view = ListWidget(list);
    if (!view)
        return;
    QHeaderView* header = view->header();
    // The position already allows for horizontal scrolling and is in the header viewport's
    // coordinates, where the click goes. A section starting at 100 and 60 wide is clicked at x
    // 130.
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

// The in-place editor is a line edit somewhere below the view. One that exists but is hidden
// counts as not editing.
bool Editing(ui::TListView* list) {
    QTreeView* view = ListWidget(list);
    auto* editor = view ? view->findChild<QLineEdit*>() : nullptr;
    return editor && editor->isVisible();
}

// Empty both for no editor and for an editor without text; Editing tells the two apart. A hidden
// editor's text is still returned.
std::string EditorText(ui::TListView* list) {
    QTreeView* view = ListWidget(list);
    auto* editor = view ? view->findChild<QLineEdit*>() : nullptr;
    return editor ? editor->text().toStdString() : std::string();
}

ui::TWinControl* FocusedControl() {
    // The focus may sit on a part of a control (a list's viewport): the
    // innermost control whose window holds it.
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return nullptr;
    // A std::function, because the lambda has to call itself by name. With the focus on the
    // viewport of a list on a panel, it goes from form to panel to list, finds no child of the
    // list holding the focus, and returns the list.
    std::function<ui::TWinControl*(ui::TWinControl*)> find =
        [&](ui::TWinControl* root) -> ui::TWinControl* {
        QWidget* widget = ui::qt::WidgetOf(root);
        if (widget && (widget == focus || widget->isAncestorOf(focus))) {
            for (int i = 0; i < root->ControlCount(); ++i)
                if (auto* child = dynamic_cast<ui::TWinControl*>(root->Controls(i)))
                    if (ui::TWinControl* found = find(child))
                        return found;
            return root;
        }
        return nullptr;
    };
    // A focus in a window that is not the layer's own, such as a plain Qt dialog, gives null.
    if (auto* window = dynamic_cast<ui::qt::QtWindow*>(focus->window()))
        return find(&window->Control());
    return nullptr;
}

void RepeatKey(ui::TWinControl* target, int key, int repeats) {
    QWidget* widget = Widget(target);
    if (!widget)
        return;
    // A held Enter repeats with its text, as the platform sends it.
    const QString text = key == kReturn ? QStringLiteral("\r") : QString();
    // These are repeats alone, without a first press or a release, and all go to the target even
    // if the focus moves; HoldKey plays the full sequence and follows the focus.
    for (int i = 0; i < repeats; ++i) {
        QKeyEvent event(QEvent::KeyPress, QtKey(key), Qt::NoModifier, text, true);
        QApplication::sendEvent(widget, &event);
    }
}

// --- Windows --------------------------------------------------------------------

void ShowAndWait(ui::TForm* form) {
    form->Show();
    QWidget* widget = Widget(form);
    // The assertion leaves this function, not the test that called it; the test goes on with a
    // fatal failure recorded.
    ASSERT_TRUE(widget && QTest::qWaitForWindowExposed(widget));
}

// A form that has no window yet is simply not shown, so no failure is recorded.
bool IsShown(const ui::TForm* form) {
    QWidget* widget = ui::qt::WidgetOf(form);
    return widget && widget->isVisible();
}

void KeyOnModal(Modal& modal, int key, unsigned mods) {
    QWidget* window = Widget(modal.form);
    if (!window)
        return;
    // A window takes its focus when it is activated, which on a loaded
    // machine may come a moment after it is shown: a Tab sent before then
    // starts the focus chain afresh instead of moving it on.
    // Not activated in that time, the key goes where it would have gone.
    (void)QTest::qWaitFor(
        [window] { return QApplication::activeWindow() == window && window->focusWidget(); },
        2000);
    // A window remembers its focus widget even while inactive, so this also works when the wait
    // above ran out. The window itself gets the key when nothing in it has the focus.
    QWidget* focus = window->focusWidget() ? window->focusWidget() : window;
    QTest::keyClick(focus, QtKeyWithMods(key, mods), QtMods(key, mods));
}

void CloseWindow(ui::TForm* form) {
    // Qt's close asks the window through a close event, so the form can refuse and stay open; the
    // outcome is not reported, and IsShown tells it.
    if (QWidget* widget = Widget(form))
        widget->close();
}

void ResizeWindow(ui::TForm* form, int clientWidth, int clientHeight) {
    // A window manager honours the window's minimum size as Qt's resize does.
    if (QWidget* widget = Widget(form))
        widget->resize(clientWidth, clientHeight);
    // Lets the work the resize has queued run before the test looks at the form.
    ProcessEvents();
}

bool WaitUntilActive(ui::TForm* form) {
    QWidget* widget = Widget(form);
    // (qWaitForWindowActive counts a window owned by the active one as active.)
    return widget && QTest::qWaitFor([widget] { return QApplication::activeWindow() == widget; });
}

std::vector<AccessibleChild> AccessibleChildrenOf(ui::TWinControl* control) {
    std::vector<AccessibleChild> children;
    QWidget* window = ui::qt::WidgetOf(control);
    QAccessibleInterface* parent = window ? QAccessible::queryAccessibleInterface(window) : nullptr;
    if (!parent) {
        ADD_FAILURE() << "no accessible interface for " << control->Name();
        return children;
    }
    for (int i = 0; i < parent->childCount(); ++i) {
        QAccessibleInterface* child = parent->child(i);
        if (!child) {
            ADD_FAILURE() << control->Name() << ": no child " << i;
            // The child is left out, so the result can be shorter than childCount() and later
            // entries move up by one.
            continue;
        }
        AccessibleChild c;
        c.name = child->text(QAccessible::Name).toStdString();
        c.description = child->text(QAccessible::Description).toStdString();
        switch (child->role()) {
        case QAccessible::Button:
            c.role = "push button";
            break;
        case QAccessible::StaticText:
            c.role = "static text";
            break;
        case QAccessible::Link:
            c.role = "link";
            break;
        case QAccessible::Graphic:
            c.role = "graphic";
            break;
        case QAccessible::Separator:
            c.role = "separator";
            break;
        case QAccessible::Pane:
            c.role = "pane";
            break;
        default:
            // A role without a name here appears as its number, so a failed comparison still shows
            // what was found.
            c.role = std::to_string(child->role());
            break;
        }
        // Comes after the switch to override it: a child with a widget of its own is reported as a
        // window whatever its role, which sets it apart from the children a window draws itself.
        if (child->object() && child->object()->isWidgetType())
            c.role = "window";
        const QAccessible::State state = child->state();
        c.disabled = state.disabled;
        c.invisible = state.invisible;
        c.hot = state.hotTracked;
        c.pressed = state.pressed;
        c.linked = state.linked;
        const QRect r = child->rect();
        // The accessible rectangle is in screen coordinates. One at (110, 220), 30 by 10, in a
        // window at (100, 200) gives {10, 20, 40, 30}. The far edges are built from width and
        // height because QRect's right() and bottom() lie one pixel short of that.
        const QPoint at = window->mapFromGlobal(r.topLeft());
        c.bounds = {at.x(), at.y(), at.x() + r.width(), at.y() + r.height()};
        children.push_back(c);
    }
    return children;
}

std::string TooltipAt(ui::TControl* control, int x, int y) {
    // A tip still shown goes first: a hidden one lingers a moment.
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000))
        ADD_FAILURE() << "a tooltip stayed on the screen";
    QWidget* widget = MouseTarget(control, x, y);
    if (!widget)
        return {};
    const QPoint at(x, y);
    // The event stands in for a resting pointer, so there is no hover delay to wait for.
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
    // Asked for its text only while shown, so a control without a hint gives an empty string.
    const std::string text = QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
    QToolTip::hideText();
    return text;
}

ui::TSize ButtonPictureSize(ui::TBitBtn* button) {
    auto* widget = qobject_cast<QAbstractButton*>(Widget(button));
    // Checked first because a button has an icon size even without an icon; without a picture the
    // result is an empty size.
    if (!widget || widget->icon().isNull())
        return {};
    return {widget->iconSize().width(), widget->iconSize().height()};
}

// --- The shell ------------------------------------------------------------------

UrlCatcher::UrlCatcher() {
    if (!urlHandler)
        urlHandler = new UrlHandler;
    // Later addresses go to this catcher. A second one alive at the same time would take over, and
    // its end would leave the first without any.
    urlHandler->catcher = this;
    QDesktopServices::setUrlHandler("http", urlHandler, "open");
    QDesktopServices::setUrlHandler("https", urlHandler, "open");
    // The help installed with the program opens as a file: URL.
    QDesktopServices::setUrlHandler("file", urlHandler, "open");
    platform::SetShellObserver([this](platform::HWND owner, const std::string& file) {
        owners.push_back(owner);
        opened.push_back(file);
        // Runs after the file has been noted, so the callback already finds it in `opened`.
        if (onOpen)
            onOpen(file);
    });
}

UrlCatcher::~UrlCatcher() {
    // The observer holds this object's address, so it must be gone before the object is.
    platform::SetShellObserver({});
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("file");
    urlHandler->catcher = nullptr;
}

void ProcessEvents() {
    QCoreApplication::processEvents();
    // processEvents does not by itself carry out a deleteLater issued outside a running event
    // loop, so those are delivered by hand. The pass before lets queued events close windows
    // first; the pass after handles what the deletions post.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void LetTheApplicationIdle() {
    // A loop with only a timer to wait for: it runs dry and waits, as the
    // program's loop does between two user actions.
    QEventLoop loop;
    // The loop is also the timer's context object, so the timer cannot fire into a loop that is
    // gone.
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
}

// --- What the shared part asks of the back end ----------------------------------------

namespace backend {

std::string WindowText(const ui::TWinControl* control) {
    QWidget* widget = Widget(control);
    if (!widget)
        return {};
    // Asked first, so a top-level widget answers with its title whatever its class is.
    if (widget->isWindow())
        return widget->windowTitle().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text().toStdString();
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text().toStdString();
    // A widget of another kind has no common text property, so its accessible name stands for it.
    return widget->accessibleName().toStdString();
}

void RequestClose(ui::TForm* form) {
    if (QWidget* widget = Widget(form))
        widget->close();
}

void Press(ui::TButtonControl* button) {
    // As with a real click, a disabled button does nothing. A control whose widget is not a Qt
    // button is passed over without a failure.
    if (auto* widget = qobject_cast<QAbstractButton*>(Widget(button)))
        widget->click();
}

void CloseShownWindows() {
    // Windows that have a parent widget, such as a dialog over a form, are passed over here.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && !window->parentWidget())
            window->close();
}

// Nothing to do, as the helpers send their events straight to the widgets.
void PrepareScreen() {}

namespace {
// The timer belongs to the application, which may go before the ticker.
class QtTicker : public Ticker {
public:
    // The application object must exist by now, since it becomes the timer's parent and deletes
    // it. The timer does not run until Start.
    QtTicker(int intervalMs, std::function<void()> tick) : timer_(new QTimer(qApp)) {
        timer_->setInterval(intervalMs);
        QObject::connect(timer_, &QTimer::timeout, std::move(tick));
    }
    void Start() override {
        // Starting a timer that already runs begins its interval anew.
        if (timer_)
            timer_->start();
    }
    void Stop() override {
        if (timer_)
            timer_->stop();
    }

private:
    // Becomes null by itself when the application deletes the timer, which turns a later Start or
    // Stop into a call without effect; a plain pointer would dangle.
    QPointer<QTimer> timer_;
};
} // namespace

std::unique_ptr<Ticker> MakeTicker(int intervalMs, std::function<void()> tick) {
    return std::make_unique<QtTicker>(intervalMs, std::move(tick));
}

} // namespace backend

} // namespace formtest

#include "form_support_qt.moc"

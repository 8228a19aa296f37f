#pragma once
// The form: a top-level window built from its layout, shown modelessly (the
// main form) or modally, with the library's close protocol (OnClose and
// TCloseAction), a default button and key preview for its action shortcuts.

#include "platform/ui/keyboard.h"
#include "platform/ui/rules.h"
#include "platform/ui/qt/types.h"
#include "platform/window_handle.h"

#include <QPointer>
#include <QWidget>
#include <vector>

#include <QAbstractButton>
class QEventLoop;

namespace ui {

class TAction;

class TForm : public QWidget {
    Q_OBJECT
public:
    // `owner` destroys the form with itself; the form is a window of its own.
    explicit TForm(QWidget* owner);
    ~TForm() override;

    enum TPosition { poDesigned, poScreenCenter };
    enum TBorderStyle { bsSizeable, bsSingle };

    // The native window, for the platform calls that take an owner window.
    platform::HWND Handle() const { return reinterpret_cast<platform::HWND>(winId()); }

    void SetCaption(const std::string& utf8);
    std::string Caption() const;
    void SetClientSize(int width, int height);
    void SetPosition(TPosition position) { position_ = position; }
    // bsSingle: fixed size; the border icons are the system menu and close box,
    // plus minimise and maximise where asked for.
    void SetBorder(TBorderStyle style, bool minimizeBox, bool maximizeBox);
    void SetStayOnTop(bool stayOnTop);
    void SetColor(TColor color);

    TNotifyEvent OnCreate;
    std::function<void(TObject* Sender, TCloseAction& Action)> OnClose;

    // Called once the form is built: raises OnCreate.
    void AfterConstruction();

    // Shows the form modally and returns its modal result once it has closed;
    // a form whose OnClose asked for caFree is freed after its loop has ended.
    TModalResult ShowModal();
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult result);
    bool Modal() const { return modalLoop_ != nullptr; }
    // Closes the form: a modal form ends its loop with mrCancel.
    void Close();

    // The button that Enter presses wherever the focus is on the form.
    void SetDefaultButton(QAbstractButton* button) { defaultButton_ = button; }

    // Shortcuts of the form as a whole: matched before the focused control
    // sees the key, so they act in any control, even an in-place editor.
    void AddShortcutAction(TAction* action);

signals:
    // The form has closed (not hidden by a modal loop's end).
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TCloseAction DoClose();
    // The frame's widths as far as they are known: none before an X11 window
    // manager has framed the window.
    FrameMargins Frame() const;
    static bool HasFrame(const FrameMargins& frame);
    // Centres the window with this frame on its screen's free area.
    void CentreOnScreen(const FrameMargins& frame);

    TPosition position_ = poDesigned;
    bool positioned_ = false;
    QEventLoop* modalLoop_ = nullptr;
    TModalResult modalResult_ = mrNone;
    QPointer<QAbstractButton> defaultButton_;
    std::vector<TAction*> shortcutActions_;
    TShortCutGate shortcutGate_;
};

} // namespace ui

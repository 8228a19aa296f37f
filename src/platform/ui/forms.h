#pragma once
// The form: a top-level window built from its layout, shown modelessly (the
// main form) or modally, with the library's close protocol (OnClose and
// TCloseAction), a default button and key preview for its action shortcuts.

#include "platform/ui/controls.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/rules.h"
#include "platform/window_handle.h"

#include <optional>
#include <vector>

namespace ui {

class TAction;
class TFormPeer;
class TButtonControl;

class TForm : public TWinControl {
public:
    // `owner` destroys the form with itself; the form is a window of its own.
    explicit TForm(TComponent* owner);
    ~TForm() override;

    // Where the window first shows: where the layout put it, in the middle of
    // the screen, or in the middle of the form that owns it.
    enum TPosition { poDesigned, poScreenCenter, poOwnerFormCenter };
    using TBorderStyle = TFormBorderStyle;

    // The native window, for the platform calls that take an owner window.
    platform::HWND Handle() const;

    // The client area's size: what the layout places the controls in.
    void SetClientSize(int width, int height) { SetBounds(Left(), Top(), width, height); }
    int ClientWidth() const { return Width(); }
    int ClientHeight() const { return Height(); }
    TPosition Position() const { return position_; }
    void SetPosition(TPosition position);
    // The area the window is centred in when it first shows: the owner's
    // window, frame included (`ownerFrame`, where the window has an owner),
    // when asked for and the owner is shown; else the screen's free area.
    ScreenRect CentringArea(const ScreenRect& workArea,
                            const std::optional<ScreenRect>& ownerFrame) const;
    // The back end asks as the window shows, modal or not: true at the first
    // show only, and never for a form that stays where its layout put it. A
    // window the user has moved since is not taken back to the middle.
    bool CentresAsItShows();
    // bsSingle: fixed size; the border icons are the system menu and close box,
    // plus minimise and maximise where asked for (maximise only on a sizeable
    // window: a fixed one has no larger size to take).
    void SetBorder(TBorderStyle style, bool minimizeBox, bool maximizeBox);
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetStayOnTop(bool stayOnTop);
    // The window's icon: a picture built into the program, by resource name.
    void SetIcon(std::string_view resourceName);

    TNotifyEvent OnCreate;
    std::function<void(TObject* Sender, TCloseAction& Action)> OnClose;

    // Called once the form is built: raises OnCreate.
    void AfterConstruction();

    void Show();
    void Hide();
    // Shows the form modally and returns its modal result once it has closed;
    // a form whose OnClose asked for caFree is freed after its loop has ended.
    TModalResult ShowModal();
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult result);
    bool Modal() const { return inModalLoop_; }
    // Closes the form: a modal form ends its loop with mrCancel.
    void Close();
    // Frees the form once the event that runs now is over.
    void Release();

    // The button that Enter presses when the focus is not on another push
    // button (a focused one takes Enter itself); it is drawn as such.
    void SetDefaultButton(TButtonControl* button);
    TButtonControl* DefaultButton() const { return defaultButton_; }
    // The button that Escape presses wherever the focus is on the form.
    void SetCancelButton(TButtonControl* button) { cancelButton_ = button; }
    TButtonControl* CancelButton() const { return cancelButton_; }
    // The control that has the keyboard when the window first shows (nullptr:
    // the first in the tab order).
    void SetActiveControl(TWinControl* control) { activeControl_ = control; }
    TWinControl* ActiveControl() const { return activeControl_; }
    // The control that gets the keyboard as the window shows or comes back to
    // the front: the one that had it last (`last`, as the back end knows it),
    // else ActiveControl, else the first stop in the tab order; each only
    // while it is on this form, shown and enabled. nullptr: none can.
    TWinControl* ControlToFocus(TWinControl* last) const;

    // Shortcuts of the form as a whole: matched before the focused control
    // sees the key, so they act in any control, even an in-place editor.
    void AddShortcutAction(TAction* action);
    // The enabled action whose shortcut `key` is; nullptr for none.
    TAction* ShortCutAction(TShortCut key) const;

    // What the back end reports of the window's keyboard and close box.
    // A key went down: true when it was the form's (a shortcut), whether the
    // shortcut ran or a repeat was refused. `keyId` names the physical key the
    // same way in its press and its release (a back end's own key code).
    bool PreviewKey(TShortCut shortcut, int keyId, bool autoRepeat, bool menuHasKeyboard);
    void PreviewKeyUp(int keyId);
    // Another window took the keyboard.
    void Deactivated() { shortcutGate_.Interrupt(); }
    // A key no control took: Enter presses the focused push button, else the
    // default button; Escape presses the cancel button.
    bool DialogKey(TShortCut key);
    // The close box or the window manager asks the window to close: false
    // keeps it open (a modal form ends its loop instead).
    bool CloseQuery();
    // The form has closed (not hidden by a modal loop's end).
    TNotifyEvent OnClosed;

    TFormPeer* FormPeer() const { return formPeer_; }

protected:
    void Notification(TComponent* component) override;
    // What DialogKey does with a key; true when it was taken.
    virtual bool DoDialogKey(TShortCut key);
    // A sizeable window is kept high enough for what its layout holds.
    void Realigned() override;

private:
    TCloseAction DoClose();

    TFormPeer* formPeer_ = nullptr;
    TPosition position_ = poDesigned;
    bool shownBefore_ = false;
    TBorderStyle borderStyle_ = bsSizeable;
    bool inModalLoop_ = false;
    TModalResult modalResult_ = mrNone;
    TButtonControl* defaultButton_ = nullptr;
    TButtonControl* cancelButton_ = nullptr;
    TWinControl* activeControl_ = nullptr;
    std::vector<TAction*> shortcutActions_;
    TShortCutGate shortcutGate_;
};

// The form whose modal loop runs innermost now; nullptr when none does.
TForm* InnermostModalForm();

// The form that contains `control` (the top of its chain of parents); throws
// EInvalidOperation when that top is not a form.
TForm* ValidParentForm(TControl* control);

} // namespace ui

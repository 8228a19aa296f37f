#pragma once
// The library's modal message box. What a box shows and what each way of
// answering it gives are decided here, in plain values; the box is a form of
// the layer's own controls, so every back end shows the same box.

#include "platform/ui/forms.h"
#include "platform/ui/types.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace ui {

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel };
using TMsgDlgButtons = std::initializer_list<TMsgDlgBtn>;

struct TMsgDlgButton {
    std::string Caption; // "&" marks the access key
    TModalResult Result;
    bool operator==(const TMsgDlgButton&) const = default;
};

// A box as its form shows it.
struct TMsgDlgBox {
    std::string Caption; // a program text (UTF-8)
    std::string Text;    // bytes in the narrow encoding, as the caller gave them
    TMsgDlgIcon Icon = TMsgDlgIcon::Information;
    std::vector<TMsgDlgButton> Buttons; // left to right
    int DefaultButton = -1;             // index into Buttons, or -1: Enter presses it
    int CancelButton = -1;              // index into Buttons, or -1: Escape presses it
};

// How a shown box was answered.
enum class TMsgDlgAnswer {
    Button, // a button was pressed (by mouse, access key or Space)
    Enter,
    Escape,
    Close, // the title bar's close box or Alt+F4
};

// The box MessageDlg shows. The caption follows the kind ("Information",
// "Confirm", "Warning", "Error"; a custom box has the application's title);
// the buttons come in the order Yes, No, OK, Cancel whatever order they were
// asked in; the default button is OK when present, else Yes; the cancel
// button is Cancel when present, else No, else OK.
TMsgDlgBox MessageDlgBox(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons,
                         const std::string& applicationTitle);

// The application's default error box: the error's message under the
// application's title, with an error icon and OK.
TMsgDlgBox ErrorBox(const std::string& applicationTitle, const std::string& message);
// The message the error box shows: a full stop is added when the last
// character has a higher code than "." (so "!" and "." itself end it as they
// are). Bytes in the narrow encoding.
std::string ExceptionText(const std::string& message);

// What the box gives for an answer; `button` is the index pressed for
// TMsgDlgAnswer::Button, and for Enter the index of the button that has the
// keyboard (-1: none has): Enter presses that one, else the default button.
// mrNone means the answer does not end the box (Enter without either).
// Escape without a cancel button closes the box as its close box does, and
// the close box always gives mrCancel: the caller can tell it from any
// button but Cancel. The box's form answers by this rule.
TModalResult MsgDlgResult(const TMsgDlgBox& box, TMsgDlgAnswer answer, int button = -1);

class TImage;
class TStaticText;
class TBitBtn;

// The form that shows a box: the system's picture for its kind, the message
// in the system's message font wrapped within 400 pixels, and the buttons
// centred below, left to right; Enter presses the default button, Escape the
// cancel button, and the close box gives what MsgDlgResult says.
class TMessageForm : public TForm {
public:
    TMessageForm(TComponent* owner, const TMsgDlgBox& box);
    const TMsgDlgBox& Box() const { return box_; }
    TStaticText* Message() const { return message_; }
    const std::vector<TBitBtn*>& Buttons() const { return buttons_; }

protected:
    bool DoDialogKey(TShortCut key) override;

private:
    TMsgDlgBox box_;
    TImage* icon_ = nullptr;
    TStaticText* message_ = nullptr;
    std::vector<TBitBtn*> buttons_;
};

// Shows a box modally, over the innermost modal form or else the main form,
// and returns its result.
TModalResult ShowMsgDlgBox(const TMsgDlgBox& box);

// Shows MessageDlgBox(...) with the application's title; help context is not
// used.
TModalResult MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons,
                        int helpContext);

} // namespace ui

/*
 * Builds message boxes as plain data and turns an answer into a modal result; no window is made
 * here. MessageDlg passes its arguments and the application's title to MessageDlgBox, then hands
 * the box to the back end, which returns the result. Buttons are referred to by index, so the
 * default and cancel buttons are worked out once the list is filled, and MsgDlgResult reads them
 * back from the same box.
 */
#include "platform/ui/dialogs.h"

#include "platform/ui/application.h"
#include "platform/ui/backend.h"

#include <algorithm>

namespace ui {

namespace {

bool Has(TMsgDlgButtons buttons, TMsgDlgBtn button) {
    return std::find(buttons.begin(), buttons.end(), button) != buttons.end();
}

// Returns -1 when no button gives the result, the value that also stands for none in DefaultButton
// and CancelButton, so callers store it as it is.
int IndexOf(const TMsgDlgBox& box, TModalResult result) {
    for (std::size_t i = 0; i < box.Buttons.size(); ++i)
        if (box.Buttons[i].Result == result)
            return static_cast<int>(i);
    return -1;
}

} // namespace

TMsgDlgBox MessageDlgBox(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons,
                         const std::string& applicationTitle) {
    TMsgDlgBox box;
    box.Text = msg;
    switch (type) {
    case mtWarning:
        box.Caption = "Warning";
        box.Icon = TMsgDlgIcon::Warning;
        break;
    case mtError:
        box.Caption = "Error";
        box.Icon = TMsgDlgIcon::Error;
        break;
    case mtInformation:
        box.Caption = "Information";
        box.Icon = TMsgDlgIcon::Information;
        break;
    case mtConfirmation:
        box.Caption = "Confirm";
        box.Icon = TMsgDlgIcon::Question;
        break;
    case mtCustom:
        box.Caption = applicationTitle;
        box.Icon = TMsgDlgIcon::Information;
        break;
    }
    // The set's order, not the caller's: {mbNo, mbYes} still reads Yes, No.
    static const struct {
        TMsgDlgBtn button;
        const char* caption;
        TModalResult result;
    } kinds[] = {{mbYes, "&Yes", mrYes},
                 {mbNo, "&No", mrNo},
                 {mbOK, "OK", mrOk},
                 {mbCancel, "Cancel", mrCancel}};
    for (const auto& kind : kinds)
        if (Has(buttons, kind.button))
            box.Buttons.push_back({kind.caption, kind.result});

    box.DefaultButton = IndexOf(box, mrOk);
    if (box.DefaultButton < 0)
        box.DefaultButton = IndexOf(box, mrYes);
    // The first match wins: {mbYes, mbNo} gives default 0 and cancel 1, {mbOK} gives 0 for both,
    // and {mbYes} alone leaves cancel at -1.
    for (TModalResult cancel : {mrCancel, mrNo, mrOk}) {
        box.CancelButton = IndexOf(box, cancel);
        if (box.CancelButton >= 0)
            break;
    }
    return box;
}

std::string ExceptionText(const std::string& message) {
    // The cast matters where char is signed: a byte above 127 would be negative and get no full
    // stop. "Failed" becomes "Failed.", while "(none)" stays, as ')' is 41 and '.' is 46.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + '.';
    return message;
}

TMsgDlgBox ErrorBox(const std::string& applicationTitle, const std::string& message) {
    TMsgDlgBox box;
    box.Caption = applicationTitle;
    box.Text = ExceptionText(message);
    box.Icon = TMsgDlgIcon::Error;
    box.Buttons = {{"OK", mrOk}};
    box.DefaultButton = 0;
    box.CancelButton = 0;
    return box;
}

TModalResult MsgDlgResult(const TMsgDlgBox& box, TMsgDlgAnswer answer, int button) {
    // An index outside the list, such as the default -1, gives mrNone. The sign is tested before
    // the cast, which would turn -1 into a huge number.
    const auto resultOf = [&box](int index) {
        return index >= 0 && static_cast<std::size_t>(index) < box.Buttons.size()
                   ? box.Buttons[static_cast<std::size_t>(index)].Result
                   : mrNone;
    };
    switch (answer) {
    case TMsgDlgAnswer::Button:
        return resultOf(button);
    case TMsgDlgAnswer::Enter:
        return resultOf(box.DefaultButton);
    case TMsgDlgAnswer::Escape:
        // Tested here because resultOf would turn -1 into mrNone, which does not end the box.
        if (box.CancelButton >= 0)
            return resultOf(box.CancelButton);
        return mrCancel;
    case TMsgDlgAnswer::Close:
        return mrCancel;
    }
    return mrNone;
}

TModalResult ShowMsgDlgBox(const TMsgDlgBox& box) {
    return Backend().ShowMessageBox(box);
}

TModalResult MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons,
                        int /*helpContext*/) {
    return ShowMsgDlgBox(MessageDlgBox(msg, type, buttons, Application->Title()));
}

} // namespace ui

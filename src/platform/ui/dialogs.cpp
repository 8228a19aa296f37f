/*
 * Turns a message, a kind and a set of buttons into a plain TMsgDlgBox, then shows that value in a
 * modal form and returns the answer. MessageDlg chains the two steps: MessageDlgBox decides the
 * content, and ShowMsgDlgBox picks an owner and runs a TMessageForm. The form lays itself out from
 * its own copy of the box. Button results and the Enter and Escape keys all go through
 * MsgDlgResult, so the answering rule needs no window.
 */
#include "platform/ui/dialogs.h"

#include "platform/ui/application.h"
#include "platform/ui/backend.h"
#include "platform/ui/buttons.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/stdctrls.h"

#include <algorithm>
#include <string>

namespace ui {

namespace {

bool Has(TMsgDlgButtons buttons, TMsgDlgBtn button) {
    return std::find(buttons.begin(), buttons.end(), button) != buttons.end();
}

// Gives the first match, or -1, which is also how DefaultButton and CancelButton say "none".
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
    // Walking the table rather than the set fixes the order, and a button named twice in the set
    // still appears once.
    for (const auto& kind : kinds)
        if (Has(buttons, kind.button))
            box.Buttons.push_back({kind.caption, kind.result});

    // For {mbNo, mbYes} the buttons are Yes (0) and No (1): without an OK the default is 0, and
    // without a Cancel the cancel button is 1. An empty set leaves both at -1.
    box.DefaultButton = IndexOf(box, mrOk);
    if (box.DefaultButton < 0)
        box.DefaultButton = IndexOf(box, mrYes);
    for (TModalResult cancel : {mrCancel, mrNo, mrOk}) {
        box.CancelButton = IndexOf(box, cancel);
        if (box.CancelButton >= 0)
            break;
    }
    return box;
}

std::string ExceptionText(const std::string& message) {
    // The empty test must come first, as back() needs a character. The cast makes bytes from 0x80
    // up count as higher than "." even where char is signed. "Disk full" gains a stop, while a
    // text ending in ")" (41, below 46) does not.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + '.';
    return message;
}

// The one button is both default and cancel, so Enter and Escape give mrOk, while the close box
// still gives mrCancel.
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
    // An index outside the buttons, -1 included, gives mrNone.
    const auto resultOf = [&box](int index) {
        return index >= 0 && static_cast<std::size_t>(index) < box.Buttons.size()
                   ? box.Buttons[static_cast<std::size_t>(index)].Result
                   : mrNone;
    };
    switch (answer) {
    case TMsgDlgAnswer::Button:
        return resultOf(button);
    case TMsgDlgAnswer::Enter:
        return resultOf(button >= 0 ? button : box.DefaultButton);
    case TMsgDlgAnswer::Escape:
        if (box.CancelButton >= 0)
            return resultOf(box.CancelButton);
        return mrCancel;
    case TMsgDlgAnswer::Close:
        return mrCancel;
    }
    return mrNone;
}

namespace {
constexpr int kMargin = 12, kButtonWidth = 75, kButtonHeight = 23, kGap = 6, kIcon = 32,
              kWrapWidth = 400;
} // namespace

TMessageForm::TMessageForm(TComponent* owner, const TMsgDlgBox& box) : TForm(owner), box_(box) {
    SetCaption(box_.Caption);
    SetBorder(bsSingle, false, false);
    SetPosition(poOwnerFormCenter);
    const TFont font = Backend().MessageFont();
    SetFont(font);

    const TSize text = Backend().TextExtent(font, box_.Text, kWrapWidth);
    // At least the icon's height, so that the buttons stay below the icon when the text is a
    // single line.
    const int textHeight = std::max(text.cy, kIcon);
    const int count = static_cast<int>(box_.Buttons.size());
    // Two buttons take 2 * 75 + 6 = 156; the max keeps an empty set from giving -6.
    const int buttonsWidth = count * kButtonWidth + std::max(0, count - 1) * kGap;
    // With text 200 wide and two buttons, max(32 + 12 + 200, 156) + 24 = 268.
    const int width = std::max(kIcon + kMargin + text.cx, buttonsWidth) + 2 * kMargin;
    const int height = kMargin + textHeight + kMargin + kButtonHeight + kMargin;
    SetClientSize(width, height);

    icon_ = new TImage(this, "Image");
    icon_->SetBounds(kMargin, kMargin, kIcon, kIcon);
    icon_->Picture()->SetGraphic(Backend().MessageIcon(box_.Icon));
    message_ = new TStaticText(this, "Message");
    message_->SetBounds(2 * kMargin + kIcon, kMargin, text.cx, textHeight);
    message_->SetCaption(box_.Text);

    // In that example x starts at 56 and the second button at 137, ending at 212, which leaves 56
    // on the right as well.
    int x = (width - buttonsWidth) / 2;
    for (int i = 0; i < count; ++i) {
        auto* button = new TBitBtn(this, "Button" + std::to_string(i + 1), TBitBtn::bkCustom,
                                   box_.Buttons[static_cast<std::size_t>(i)].Caption);
        button->ModalResult = MsgDlgResult(box_, TMsgDlgAnswer::Button, i);
        button->SetBounds(x, height - kMargin - kButtonHeight, kButtonWidth, kButtonHeight);
        // Keeps buttons_ in step with box_.Buttons: DoDialogKey passes an index found in the one
        // to look up a result in the other.
        buttons_.push_back(button);
        x += kButtonWidth + kGap;
    }
    // A box can also be filled in by hand, so both indexes are checked against the count before
    // use.
    if (box_.DefaultButton >= 0 && box_.DefaultButton < count) {
        SetDefaultButton(buttons_[static_cast<std::size_t>(box_.DefaultButton)]);
        SetActiveControl(buttons_[static_cast<std::size_t>(box_.DefaultButton)]);
    }
    if (box_.CancelButton >= 0 && box_.CancelButton < count)
        SetCancelButton(buttons_[static_cast<std::size_t>(box_.CancelButton)]);
    AfterConstruction();
}

bool TMessageForm::DoDialogKey(TShortCut key) {
    // The keys answer by the box's rule, not by the form's buttons.
    if (key != VK_RETURN && key != VK_ESCAPE)
        return TForm::DoDialogKey(key);
    // Stays -1 when no button has the keyboard, and Enter then falls back to the default button.
    int focused = -1;
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i]->Focused())
            focused = static_cast<int>(i);
    const TModalResult result = key == VK_RETURN ? MsgDlgResult(box_, TMsgDlgAnswer::Enter, focused)
                                                 : MsgDlgResult(box_, TMsgDlgAnswer::Escape);
    // The key gave no answer, so it is reported as not handled and the modal result stays
    // untouched.
    if (result == mrNone)
        return false;
    SetModalResult(result);
    return true;
}

TModalResult ShowMsgDlgBox(const TMsgDlgBox& box) {
    TForm* owner = InnermostModalForm();
    if (!owner)
        owner = Application->MainForm();
    auto* form = new TMessageForm(owner, box);
    // Taken before the modal loop, because the form may be destroyed while it runs; deleting it
    // again afterwards would be a double delete.
    const TAlive alive = form->Alive();
    const TModalResult result = form->ShowModal();
    if (alive)
        delete form;
    return result;
}

TModalResult MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons,
                        int /*helpContext*/) {
    return ShowMsgDlgBox(MessageDlgBox(msg, type, buttons, Application->Title()));
}

} // namespace ui

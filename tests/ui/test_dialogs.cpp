// The message box as every back end must show it and what each answer gives,
// decided without a toolkit, and the form that shows it.

#include "fake_backend.h"

#include "platform/ui/buttons.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/graphics.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using ui::TMsgDlgAnswer;
using ui::TMsgDlgIcon;

std::string Captions(const ui::TMsgDlgBox& box) {
    std::string text;
    for (const auto& button : box.Buttons)
        text += (text.empty() ? "" : "|") + button.Caption;
    return text;
}

std::string CaptionAt(const ui::TMsgDlgBox& box, int index) {
    if (index < 0)
        return "-";
    return box.Buttons.at(static_cast<std::size_t>(index)).Caption;
}

TEST(MessageDlgBox, KindsButtonsAndAnswers) {
    struct Case {
        ui::TMsgDlgType type;
        ui::TMsgDlgButtons buttons;
        const char* caption;
        TMsgDlgIcon icon;
        const char* shown;     // captions left to right
        const char* byDefault; // the button Enter presses, "-" for none
        const char* byEscape;  // the button Escape presses, "-" for none
        ui::TModalResult enter, escape, close;
    } cases[] = {
        // clang-format off
        // The program's two boxes.
        {ui::mtInformation, {ui::mbOK}, "Information", TMsgDlgIcon::Information, "OK", "OK",
         "OK", ui::mrOk, ui::mrOk, ui::mrCancel},
        {ui::mtConfirmation, {ui::mbYes, ui::mbNo}, "Confirm", TMsgDlgIcon::Question,
         "&Yes|&No", "&Yes", "&No", ui::mrYes, ui::mrNo, ui::mrCancel},
        // The set's order, whatever order the caller wrote.
        {ui::mtWarning, {ui::mbNo, ui::mbYes}, "Warning", TMsgDlgIcon::Warning, "&Yes|&No",
         "&Yes", "&No", ui::mrYes, ui::mrNo, ui::mrCancel},
        // OK is the default even after Yes; No cancels before OK.
        {ui::mtError, {ui::mbOK, ui::mbNo, ui::mbYes}, "Error", TMsgDlgIcon::Error,
         "&Yes|&No|OK", "OK", "&No", ui::mrOk, ui::mrNo, ui::mrCancel},
        // Cancel is shown and is what Escape presses.
        {ui::mtConfirmation, {ui::mbOK, ui::mbCancel}, "Confirm", TMsgDlgIcon::Question,
         "OK|Cancel", "OK", "Cancel", ui::mrOk, ui::mrCancel, ui::mrCancel},
        {ui::mtConfirmation, {ui::mbCancel, ui::mbNo, ui::mbYes}, "Confirm",
         TMsgDlgIcon::Question, "&Yes|&No|Cancel", "&Yes", "Cancel", ui::mrYes, ui::mrCancel,
         ui::mrCancel},
        // No cancel button: Escape closes the box as its close box does.
        {ui::mtInformation, {ui::mbYes}, "Information", TMsgDlgIcon::Information, "&Yes",
         "&Yes", "-", ui::mrYes, ui::mrCancel, ui::mrCancel},
        // No default button: Enter leaves the box open.
        {ui::mtInformation, {ui::mbNo}, "Information", TMsgDlgIcon::Information, "&No", "-",
         "&No", ui::mrNone, ui::mrNo, ui::mrCancel},
        {ui::mtCustom, {}, "Drovik DLL Info", TMsgDlgIcon::Information, "", "-", "-",
         ui::mrNone, ui::mrCancel, ui::mrCancel},
        // clang-format on
    };
    for (const Case& c : cases) {
        const ui::TMsgDlgBox box =
            ui::MessageDlgBox("\xB0\xA1 text", c.type, c.buttons, "Drovik DLL Info");
        SCOPED_TRACE(std::string(c.caption) + " " + c.shown);
        EXPECT_EQ(box.Caption, c.caption);
        EXPECT_EQ(box.Icon, c.icon);
        EXPECT_EQ(box.Text, "\xB0\xA1 text"); // bytes as given
        EXPECT_EQ(Captions(box), c.shown);
        EXPECT_EQ(CaptionAt(box, box.DefaultButton), c.byDefault);
        EXPECT_EQ(CaptionAt(box, box.CancelButton), c.byEscape);
        EXPECT_EQ(ui::MsgDlgResult(box, TMsgDlgAnswer::Enter), c.enter);
        EXPECT_EQ(ui::MsgDlgResult(box, TMsgDlgAnswer::Escape), c.escape);
        EXPECT_EQ(ui::MsgDlgResult(box, TMsgDlgAnswer::Close), c.close);
    }
}

TEST(MessageDlgBox, EachButtonGivesItsResult) {
    const ui::TMsgDlgBox box = ui::MessageDlgBox("", ui::mtConfirmation,
                                                 {ui::mbCancel, ui::mbOK, ui::mbNo, ui::mbYes}, "");
    const std::vector<ui::TMsgDlgButton> expected = {
        {"&Yes", 6}, {"&No", 7}, {"OK", 1}, {"Cancel", 2}};
    EXPECT_EQ(box.Buttons, expected);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ui::MsgDlgResult(box, TMsgDlgAnswer::Button, i), expected[std::size_t(i)].Result);
    // Enter presses the button that has the keyboard, else the default one.
    EXPECT_EQ(ui::MsgDlgResult(box, TMsgDlgAnswer::Enter, 1), ui::mrNo);
    EXPECT_EQ(ui::MsgDlgResult(box, TMsgDlgAnswer::Enter, 3), ui::mrCancel);
    EXPECT_EQ(ui::MsgDlgResult(box, TMsgDlgAnswer::Enter, -1), ui::mrOk);
    // A press the box has no button for ends nothing.
    EXPECT_EQ(ui::MsgDlgResult(box, TMsgDlgAnswer::Button, 4), ui::mrNone);
    EXPECT_EQ(ui::MsgDlgResult(box, TMsgDlgAnswer::Button, -1), ui::mrNone);
}

TEST(DefaultErrorBox, TitleFullStopIconAndOk) {
    struct Case {
        const char* message;
        const char* shown;
    } cases[] = {{"Access violation", "Access violation."},
                 {"Done.", "Done."},
                 {"Stop!", "Stop!"}, // "!" is below "."
                 {"a-", "a-"},       // so is "-", the last below
                 {"a/", "a/."},      // and "/" the first above
                 {"value 5", "value 5."},
                 {"", ""},
                 {"\xEB\x81\x9D", "\xEB\x81\x9D."}, // bytes of non-ASCII text are above "."
                 {"\xB0\xA1", "\xB0\xA1."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(ui::ExceptionText(c.message), c.shown);
        const ui::TMsgDlgBox box = ui::ErrorBox("Drovik DLL Info", c.message);
        EXPECT_EQ(box.Caption, "Drovik DLL Info");
        EXPECT_EQ(box.Text, c.shown);
        EXPECT_EQ(box.Icon, TMsgDlgIcon::Error);
        EXPECT_EQ(Captions(box), "OK");
        EXPECT_EQ(ui::MsgDlgResult(box, TMsgDlgAnswer::Enter), ui::mrOk);
        EXPECT_EQ(ui::MsgDlgResult(box, TMsgDlgAnswer::Escape), ui::mrOk);
        EXPECT_EQ(ui::MsgDlgResult(box, TMsgDlgAnswer::Close), ui::mrCancel);
    }
}

// The form of a box, measured by the fake back end: 6 pixels a character,
// 13 a line, a wrapped line at most 66 characters (396 pixels).
TEST(MessageForm, LaysOutTheBoxAndGivesEachAnswer) {
    fake::Backend backend;
    struct Case {
        const char* name;
        std::string text;
        ui::TMsgDlgButtons buttons;
        ui::TRect message;
        int clientWidth, clientHeight;
        ui::TRect firstButton;
        ui::TModalResult enter, escape;
    } cases[] = {
        // clang-format off
        // Three buttons are wider than a short text; the text is as high as the icon.
        {"short", "hello", {ui::mbYes, ui::mbNo, ui::mbCancel}, {56, 12, 86, 44}, 261, 91,
         {12, 56, 87, 79}, ui::mrYes, ui::mrCancel},
        // A long text wraps within 400 pixels and sets the width and the height.
        {"wrapped", std::string(200, 'x'), {ui::mbOK}, {56, 12, 452, 64}, 464, 111,
         {194, 76, 269, 99}, ui::mrOk, ui::mrOk},
        // Yes alone: Escape closes as the close box does.
        {"no cancel button", "a", {ui::mbYes}, {56, 12, 62, 44}, 99, 91,
         {12, 56, 87, 79}, ui::mrYes, ui::mrCancel},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ui::TMsgDlgBox box = ui::MessageDlgBox(c.text, ui::mtConfirmation, c.buttons, "");
        ui::TMessageForm form(nullptr, box);
        EXPECT_EQ(form.Caption(), "Confirm");
        EXPECT_EQ(form.Font(), backend.MessageFont());
        EXPECT_EQ(form.ClientWidth(), c.clientWidth);
        EXPECT_EQ(form.ClientHeight(), c.clientHeight);
        EXPECT_EQ(form.Position(), ui::TForm::poOwnerFormCenter);
        EXPECT_EQ(form.Message()->Caption(), c.text);
        EXPECT_EQ(form.Message()->BoundsRect(), c.message);
        auto* icon = dynamic_cast<ui::TImage*>(form.FindChildControl("Image"));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->BoundsRect(), (ui::TRect{12, 12, 44, 44}));
        ASSERT_NE(icon->Picture()->Graphic(), nullptr);
        EXPECT_EQ(*icon->Picture()->Graphic(), backend.MessageIcon(TMsgDlgIcon::Question));

        ASSERT_EQ(form.Buttons().size(), box.Buttons.size());
        EXPECT_EQ(form.Buttons()[0]->BoundsRect(), c.firstButton);
        for (std::size_t i = 0; i < box.Buttons.size(); ++i) {
            ui::TBitBtn* button = form.Buttons()[i];
            EXPECT_EQ(button->Caption(), box.Buttons[i].Caption);
            EXPECT_EQ(button->ModalResult, box.Buttons[i].Result);
            if (i > 0) {
                EXPECT_EQ(button->Left(), form.Buttons()[i - 1]->Left() + 75 + 6);
            }
            const bool isDefault = static_cast<int>(i) == box.DefaultButton;
            EXPECT_EQ(form.DefaultButton() == button, isDefault);
            EXPECT_EQ(form.ActiveControl() == button, isDefault);
            EXPECT_EQ(backend.Peer(button->Name())->isDefault, isDefault) << button->Name();
            EXPECT_EQ(form.CancelButton() == button, static_cast<int>(i) == box.CancelButton);
        }
        EXPECT_TRUE(form.DialogKey(ui::VK_RETURN));
        EXPECT_EQ(form.ModalResult(), c.enter);
        form.SetModalResult(ui::mrNone);
        EXPECT_TRUE(form.DialogKey(ui::VK_ESCAPE));
        EXPECT_EQ(form.ModalResult(), c.escape);
        // Each key gives what the box's rule says, with the keyboard on
        // each button in turn.
        for (std::size_t i = 0; i < box.Buttons.size(); ++i) {
            form.Buttons()[i]->SetFocus();
            for (const auto& [key, answer] : {std::pair{ui::VK_RETURN, TMsgDlgAnswer::Enter},
                                              std::pair{ui::VK_ESCAPE, TMsgDlgAnswer::Escape}}) {
                form.SetModalResult(ui::mrNone);
                EXPECT_TRUE(form.DialogKey(key));
                EXPECT_EQ(form.ModalResult(), ui::MsgDlgResult(box, answer, static_cast<int>(i)))
                    << "key " << key << " on " << i;
            }
        }
    }
}

TEST(MessageForm, ShowsOverTheInnermostModalFormAndIsFreedAfter) {
    fake::Backend backend;
    ui::TForm outer(nullptr);
    outer.SetCaption("outer");
    ui::TModalResult answered = ui::mrNone;
    const ui::TForm* innermost = nullptr;
    backend.posted.push_back([&] {
        innermost = ui::InnermostModalForm();
        answered = ui::ShowMsgDlgBox(
            ui::MessageDlgBox("sure?", ui::mtConfirmation, {ui::mbYes, ui::mbNo}, ""));
        outer.SetModalResult(ui::mrOk);
    });
    EXPECT_EQ(outer.ShowModal(), ui::mrOk);
    EXPECT_EQ(innermost, &outer);
    EXPECT_EQ(ui::InnermostModalForm(), nullptr);
    EXPECT_EQ(backend.boxes, std::vector<std::string>{"Confirm: sure?"});
    EXPECT_EQ(backend.boxOwners, std::vector<const ui::TComponent*>{&outer});
    EXPECT_EQ(answered, ui::mrYes) << "Enter presses the default button";
    EXPECT_EQ(backend.Peer("Message"), nullptr) << "the box's windows are gone";
}

} // namespace

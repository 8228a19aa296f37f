// The message box built from the neutral description: each way of answering
// it gives what the description says, under the title its type gives.

#include "form_support.h"

#include "platform/ui/dialogs.h"

#include <functional>
#include <gtest/gtest.h>

using namespace formtest;

namespace {

TEST(MessageBox, AnswersGiveTheirResults) {
    using Answer = std::function<void(Modal&)>;
    const Answer enter = [](Modal& box) { KeyOnModal(box, kReturn); };
    const Answer escape = [](Modal& box) { KeyOnModal(box, kEscape); };
    const Answer closeBox = [](Modal& box) { CloseModal(box); };
    // Enter presses the button that has the focus.
    const Answer tabThenEnter = [](Modal& box) {
        KeyOnModal(box, kTab);
        KeyOnModal(box, kReturn);
    };
    const auto click = [](const char* caption) {
        return Answer([caption](Modal& box) { PressButton(box, caption); });
    };
    struct Case {
        const char* name;
        ui::TMsgDlgType type;
        ui::TMsgDlgButtons buttons;
        Answer answer;
        const char* title;
        ui::TModalResult result;
    } cases[] = {
        // clang-format off
        {"OK by Enter", ui::mtInformation, {ui::mbOK}, enter, "Information", ui::mrOk},
        {"OK by Escape", ui::mtInformation, {ui::mbOK}, escape, "Information", ui::mrOk},
        {"Yes alone, Escape", ui::mtWarning, {ui::mbYes}, escape, "Warning", ui::mrCancel},
        {"Cancel pressed", ui::mtError, {ui::mbOK, ui::mbCancel}, click("Cancel"), "Error",
         ui::mrCancel},
        {"Escape presses Cancel", ui::mtConfirmation, {ui::mbYes, ui::mbNo, ui::mbCancel},
         escape, "Confirm", ui::mrCancel},
        {"Enter with Cancel", ui::mtConfirmation, {ui::mbOK, ui::mbCancel}, enter, "Confirm",
         ui::mrOk},
        {"close box", ui::mtConfirmation, {ui::mbOK, ui::mbCancel}, closeBox, "Confirm",
         ui::mrCancel},
        {"Enter on No", ui::mtConfirmation, {ui::mbYes, ui::mbNo}, tabThenEnter, "Confirm",
         ui::mrNo},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string title, text;
        OnNextModal([&title, &text, answer = c.answer](Modal& box) {
            title = box.title;
            text = box.text;
            answer(box);
        });
        EXPECT_EQ(ui::MessageDlg("text", c.type, c.buttons, 0), c.result);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(text, "text");
        ExpectNoPendingAnswers();
    }
}

} // namespace

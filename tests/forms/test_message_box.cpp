// The Qt message box built from the neutral description: it shows every button
// asked for and each way of answering it gives what the description says.

#include "form_support.h"

#include "platform/ui/dialogs.h"

#include <QTest>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

using namespace formtest;

namespace {

TEST(QtMessageBox, AnswersGiveTheirResults) {
    const std::function<void(QWidget*)> enter = [](QWidget* box) {
        QTest::keyClick(box, Qt::Key_Return);
    };
    const std::function<void(QWidget*)> escape = [](QWidget* box) {
        QTest::keyClick(box, Qt::Key_Escape);
    };
    const std::function<void(QWidget*)> closeBox = [](QWidget* box) { CloseWindow(box); };
    const auto click = [](const char* caption) {
        return std::function<void(QWidget*)>(
            [caption](QWidget* box) { ClickButton(box, caption); });
    };
    struct Case {
        const char* name;
        ui::TMsgDlgType type;
        ui::TMsgDlgButtons buttons;
        std::function<void(QWidget*)> answer;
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
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString title;
        OnNextModal([&title, answer = c.answer](QWidget* box) {
            title = box->windowTitle();
            answer(box);
        });
        EXPECT_EQ(ui::MessageDlg("text", c.type, c.buttons, 0), c.result);
        EXPECT_EQ(title.toStdString(), c.title);
        ExpectNoPendingAnswers();
    }
}

} // namespace

// The support code's own guards: a modal window nobody answers fails its test
// instead of hanging it, and whatever a test leaves open is closed before the
// next one starts.

#include "form_support.h"

#include "forms/frmAbout.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/qt/application.h"
#include "support/fake_proc.h"
#include "sysinfo/procroot.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace formtest;

namespace {

// EXPECT_NONFATAL_FAILURE takes no locals.
ui::TModalResult unansweredResult = ui::mrNone;

void UnansweredMessageBox() {
    unansweredResult = ui::MessageDlg("Nobody answers this", ui::mtConfirmation,
                                       {ui::mbYes, ui::mbNo}, 0);
}

void UnansweredAboutBox() {
    MainForm->acHelpAbout->trigger();
}

// Answers the box, but fails before it gets to the button.
void AnswerThatGivesUp() {
    OnNextModal([](QWidget*) {});
    UnansweredMessageBox();
}

class WindowGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        sysinfo::SetProcRoot(proc.Root());
        CreateMainForm();
        SetModalPatience(200);
    }
    void TearDown() override { ReleaseMainForm(); }

    testsupport::FakeProc proc;
};

TEST_F(WindowGuardTest, AModalWindowNobodyAnswersFailsTheTestAndIsClosed) {
    EXPECT_NONFATAL_FAILURE(UnansweredMessageBox(),
                            "\"Confirm\" saying \"Nobody answers this\" was not answered");
    EXPECT_EQ(unansweredResult, ui::mrCancel);

    EXPECT_NONFATAL_FAILURE(UnansweredAboutBox(), "was not answered within 200 ms");
    EXPECT_EQ(AboutForm, nullptr); // its own close protocol ran

    EXPECT_NONFATAL_FAILURE(AnswerThatGivesUp(), "was not answered");
    ExpectNoPendingAnswers();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

void LeaveModalDialog() {
    auto* dialog = new QDialog(MainForm);
    dialog->setWindowTitle("Left behind");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->show();
    ProcessEvents();
    CloseLeftWindows();
}

TEST_F(WindowGuardTest, WhatATestLeavesOpenIsClosedAndAModalWindowFailsIt) {
    MainForm->show();
    // A window of nobody's, shown and forgotten: closed without a failure.
    auto* stray = new QWidget;
    stray->setAttribute(Qt::WA_DeleteOnClose);
    stray->show();
    QPointer<QWidget> strayGone(stray);
    CloseLeftWindows();
    EXPECT_TRUE(strayGone.isNull());
    EXPECT_EQ(MainForm, nullptr);

    CreateMainForm();
    MainForm->show();
    EXPECT_NONFATAL_FAILURE(LeaveModalDialog(), "\"Left behind\" was left open");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(MainForm, nullptr);
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible()) << window->metaObject()->className();
}

} // namespace

// The support code's own guards: a modal window nobody answers fails its test
// instead of hanging it, and whatever a test leaves open is closed before the
// next one starts.

#include "form_support.h"

#include "forms/frmAbout.h"
#include "platform/ui/dialogs.h"
#include "support/fake_proc.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <memory>

using namespace formtest;

namespace {

// EXPECT_NONFATAL_FAILURE takes no locals.
ui::TModalResult unansweredResult = ui::mrNone;

void UnansweredMessageBox() {
    unansweredResult =
        ui::MessageDlg("Nobody answers this", ui::mtConfirmation, {ui::mbYes, ui::mbNo}, 0);
}

void UnansweredAboutBox() {
    MainForm->acHelpAbout->Execute();
}

// Answers the box, but fails before it gets to the button.
void AnswerThatGivesUp() {
    OnNextModal([](Modal&) {});
    UnansweredMessageBox();
}

class WindowGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        proc.Use();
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
    EXPECT_FALSE(ModalWindowOpen());
}

TEST_F(WindowGuardTest, AWindowATestLeavesShownIsClosedWithoutAFailure) {
    ShowAndWait(MainForm);
    // A window of nobody's, shown and forgotten.
    auto stray = std::make_unique<ui::TForm>(nullptr);
    stray->SetCaption("Stray");
    stray->SetClientSize(120, 80);
    ShowAndWait(stray.get());
    CloseLeftWindows();
    EXPECT_FALSE(IsShown(stray.get()));
    EXPECT_EQ(MainForm, nullptr);
}

} // namespace

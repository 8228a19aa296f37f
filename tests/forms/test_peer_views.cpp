// What the native windows show for the components, whatever the back end:
// the tooltips of graphic controls (which have no window of their own) and of
// the toolbar's buttons, and the OK button's picture.

#include "form_support.h"

#include "platform/ui/actions.h"
#include "platform/ui/buttons.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/stdctrls.h"

#include <gtest/gtest.h>
#include <string>

using namespace formtest;

namespace {

class PeerViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.SetClientSize(320, 140);
        ShowAndWait(&host);
        ASSERT_TRUE(WaitUntilActive(&host));
    }
    void TearDown() override { ExpectNoPendingAnswers(); }

    ui::TLabel* Label(ui::TWinControl* parent, const char* name, int left, const char* hint) {
        auto* label = new ui::TLabel(parent, name);
        label->SetAutoSize(false);
        label->SetBounds(left, 10, 60, 20);
        label->SetCaption(name);
        label->SetHint(hint);
        return label;
    }

    ui::TForm host{nullptr};
};

// The tooltip follows the graphic control under the pointer: a new text where
// the pointer moves straight onto another control, none where the control
// shows no hint, and the text again when the pointer comes back.
TEST_F(PeerViewsTest, TooltipsOfGraphicControlsFollowThePointer) {
    ui::TLabel* first = Label(&host, "Label1", 10, "첫째 힌트");
    first->SetShowHint(true);
    ui::TLabel* second = Label(&host, "Label2", 70, "둘째 힌트");
    second->SetShowHint(true);
    // Its parent, the form, shows no hints.
    ui::TLabel* silent = Label(&host, "Label3", 130, "보이지 않는 힌트");
    auto* panel = new ui::TPanel(&host, "Panel1");
    panel->SetBounds(10, 60, 200, 60);
    panel->SetShowHint(true);
    // The panel's window shows the hint of a label that takes the panel's rule.
    ui::TLabel* inside = Label(panel, "Label4", 10, "패널 안의 힌트");
    ASSERT_TRUE(inside->ParentShowHint());

    struct Step {
        const char* where;
        ui::TControl* control;
        int x, y;
        const char* tooltip;
    } steps[] = {
        {"onto the first label", first, 5, 5, "첫째 힌트"},
        {"onto the form's bare area", &host, 300, 40, ""},
        {"back onto the first label", first, 5, 5, "첫째 힌트"},
        {"straight onto the second label", second, 5, 5, "둘째 힌트"},
        {"onto a label without ShowHint", silent, 5, 5, ""},
        {"onto the label in the panel", inside, 5, 5, "패널 안의 힌트"},
        {"from the panel back to the form", first, 10, 10, "첫째 힌트"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.where);
        EXPECT_EQ(TooltipAt(step.control, step.x, step.y), step.tooltip);
    }
}

// The toolbar's buttons show their actions' tooltips through the same means.
TEST_F(PeerViewsTest, ToolButtonShowsItsActionsTooltip) {
    auto* bar = new ui::TToolBar(&host, "ToolBar1");
    bar->SetAlign(ui::alTop);
    auto* refresh = new ui::TAction(&host, "acToolRefresh");
    refresh->Setup("도구", "새로 고침(&R)", "새로 고침", -1, 0x74, nullptr);
    auto* help = new ui::TAction(&host, "acHelpHelp");
    help->Setup("도움말", "도움말(&H)", "도움말", -1, 0, nullptr);
    ui::TToolButton* first = bar->AddButton("ToolButton1", refresh);
    ui::TToolButton* second = bar->AddButton("ToolButton2", help);
    EXPECT_EQ(TooltipAt(first, 10, 10), "새로 고침 (F5)");
    EXPECT_EQ(TooltipAt(second, 10, 10), "도움말");
    EXPECT_EQ(TooltipAt(first, 10, 10), "새로 고침 (F5)");
}

// The OK kind shows its picture beside the caption; a plain button none.
TEST_F(PeerViewsTest, OkButtonShowsAPictureAndAPlainButtonNone) {
    auto* ok = new ui::TBitBtn(&host, "BitBtn2", ui::TBitBtn::bkOK, "확인");
    ok->SetBounds(10, 10, 75, 25);
    auto* plain = new ui::TBitBtn(&host, "BitBtn1", ui::TBitBtn::bkCustom, "닫기");
    plain->SetBounds(100, 10, 75, 25);
    const ui::TSize picture = ButtonPictureSize(ok);
    EXPECT_GT(picture.cx, 0);
    EXPECT_GT(picture.cy, 0);
    EXPECT_LE(picture.cy, ok->Height());
    EXPECT_EQ(ButtonPictureSize(plain), ui::TSize{});
}

} // namespace

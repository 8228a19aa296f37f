// What a screen reader finds of the controls the layer draws itself, read
// through the platform's own accessibility interface: the toolbar's buttons
// with their tooltips, the count captions above the lists, the About box's
// texts, links and picture; the windows beside them stay reachable.

#include "form_support.h"

#include "forms/frmAbout.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/stdctrls.h"
#include "settings.h"
#include "support/fake_proc.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace formtest;

namespace {

const AccessibleChild* Named(const std::vector<AccessibleChild>& children,
                             const std::string& name) {
    for (const AccessibleChild& child : children)
        if (child.name == name && child.role != "window")
            return &child;
    return nullptr;
}

// The children's roles and names, for a failure's message.
std::string Listed(const std::vector<AccessibleChild>& children) {
    std::string listed;
    for (const AccessibleChild& child : children)
        listed += "[" + child.role + " \"" + child.name + "\"] ";
    return listed;
}

int CountRole(const std::vector<AccessibleChild>& children, const std::string& role) {
    int count = 0;
    for (const AccessibleChild& child : children)
        count += child.role == role;
    return count;
}

// A drawn control where the window says it is, as large as it is.
void ExpectBounds(const AccessibleChild& child, const ui::TControl* control) {
    const ui::TRect& b = control->BoundsRect();
    EXPECT_EQ(child.bounds.Left, b.Left) << control->Name();
    EXPECT_EQ(child.bounds.Top, b.Top) << control->Name();
    EXPECT_EQ(child.bounds.Width(), b.Width()) << control->Name();
    EXPECT_EQ(child.bounds.Height(), b.Height()) << control->Name();
}

class AccessibleTest : public MainFormFixture {
protected:
    void SetUp() override {
        proc.AddProcess(
            {.pid = 1, .ppid = 0, .comm = "init", .exe = testsupport::NativePath("/sbin/init")});
        proc.Use();
        StartMainForm(true);
    }

    testsupport::FakeProc proc;
};

TEST_F(AccessibleTest, TheToolbarsButtonsHaveTheirNamesTooltipsAndStates) {
    std::vector<AccessibleChild> children = AccessibleChildrenOf(form->ToolBar1);
    struct Expected {
        ui::TToolButton* button;
        const char* name;
        const char* description;
        const char* role;
    } expected[] = {
        {form->ToolButton10, "", "", "separator"},
        {form->ToolButton3, "새로 고침(R)", "새로 고침 (F5)", "push button"},
        {form->ToolButton4, "파일 속성(I)", "파일 속성 (Enter)", "push button"},
        {form->ToolButton5, "프로세스 끝내기(T)", "프로세스 끝내기 (Del)", "push button"},
        {form->ToolButton9, "", "", "separator"},
        {form->ToolButton6, "도움말(H)", "도움말", "push button"},
        {form->ToolButton7, "등록 정보(A)", "등록정보", "push button"},
        {form->ToolButton8, "", "", "separator"},
        {form->ToolButton2, "종료(X)", "종료", "push button"},
    };
    // The toolbar is one window: its buttons are all its children, in order.
    ASSERT_EQ(children.size(), std::size(expected));
    for (std::size_t i = 0; i < children.size(); ++i) {
        const AccessibleChild& child = children[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(e.button->Name());
        EXPECT_EQ(child.name, e.name);
        EXPECT_EQ(child.description, e.description);
        EXPECT_EQ(child.role, e.role);
        EXPECT_FALSE(child.disabled) << "a separator is no unavailable command either";
        EXPECT_FALSE(child.invisible);
        EXPECT_FALSE(child.hot || child.pressed);
        ExpectBounds(child, e.button);
    }

    // The state follows the action and the mouse.
    form->acToolKill->SetEnabled(false);
    MouseEnter(form->ToolButton3);
    MousePress(form->ToolButton3, 5, 5);
    children = AccessibleChildrenOf(form->ToolBar1);
    ASSERT_EQ(children.size(), std::size(expected));
    EXPECT_TRUE(children[3].disabled);
    EXPECT_TRUE(children[1].hot);
    EXPECT_TRUE(children[1].pressed);
    EXPECT_FALSE(children[2].hot || children[2].pressed || children[2].disabled);
    MouseMove(form->ToolButton3, 40, 5, true); // held, but off the button
    children = AccessibleChildrenOf(form->ToolBar1);
    ASSERT_EQ(children.size(), std::size(expected));
    EXPECT_FALSE(children[1].pressed);
    MouseRelease(form->ToolButton3, 40, 5); // off the button: nothing runs
    form->acToolKill->SetEnabled(true);
}

TEST_F(AccessibleTest, TheCountCaptionsAreTextsBesideTheirLists) {
    struct Pane {
        ui::TLabel* label;
        ui::TListView* list;
    } panes[] = {{form->Label1, form->ListView1}, {form->Label2, form->ListView2}};
    for (const Pane& pane : panes) {
        SCOPED_TRACE(pane.label->Name());
        ASSERT_EQ(pane.label->Parent(), pane.list->Parent());
        const std::vector<AccessibleChild> children = AccessibleChildrenOf(pane.label->Parent());
        const AccessibleChild* caption = Named(children, pane.label->Caption());
        ASSERT_NE(caption, nullptr) << pane.label->Caption();
        EXPECT_EQ(caption->role, "static text");
        EXPECT_EQ(caption->description, "");
        ExpectBounds(*caption, pane.label);
        // The list is a window of its own, still there beside the caption.
        EXPECT_EQ(CountRole(children, "window"), 1) << Listed(children);
        EXPECT_EQ(children.size(), 2u) << Listed(children);
    }
    // The caption tells the count it shows now.
    EXPECT_EQ(form->Label1->Caption(), " 실행중인 프로세서 : 1");
    const std::vector<AccessibleChild> upper = AccessibleChildrenOf(form->Label1->Parent());
    EXPECT_NE(Named(upper, " 실행중인 프로세서 : 1"), nullptr);

    // The main form's own: the splitter it draws, among its windows (the
    // toolbar, the panes, the status bar).
    const std::vector<AccessibleChild> children = AccessibleChildrenOf(form);
    EXPECT_GE(CountRole(children, "window"), 4) << Listed(children);
    bool splitter = false;
    for (const AccessibleChild& child : children)
        if (child.role == "pane" && child.bounds.Top == form->Splitter1->Top() &&
            child.bounds.Height() == form->Splitter1->Height())
            splitter = true;
    EXPECT_TRUE(splitter);
}

TEST_F(AccessibleTest, TheAboutBoxsTextsLinksAndPicture) {
    // Owned by the main form; closing it frees it, as the About command's does.
    auto& box = *new TAboutForm(form);
    ShowAndWait(&box);
    struct Expected {
        ui::TWinControl* window;
        ui::TControl* control;
        std::string name;
        const char* role;
        bool linked;
    } expected[] = {
        {box.Panel2, box.Label1, "Drovik DLL Info", "static text", false},
        {box.Panel2, box.Label2, std::string("v") + settings::kProgramVersion, "static text",
         false},
        {box.Panel2, box.Label3, "Copyright © Drovik Utility", "static text", false},
        {box.Panel2, box.Label4, box.Label4->Caption(), "static text", false},
        {box.Panel2, box.LinkLabel2, settings::kHomePage, "link", true},
        // The banner has no caption: its hint names it.
        {&box, box.LinkImage1, "Drovik Utility 네이버 카페", "link", true},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.control->Name());
        const std::vector<AccessibleChild> children = AccessibleChildrenOf(e.window);
        const AccessibleChild* child = Named(children, e.name);
        ASSERT_NE(child, nullptr) << e.name;
        EXPECT_EQ(child->role, e.role);
        EXPECT_EQ(child->linked, e.linked);
        EXPECT_EQ(child->description, "") << "nothing said twice";
        EXPECT_FALSE(child->disabled || child->invisible);
        ExpectBounds(*child, e.control);
    }
    EXPECT_NE(box.Label4->Caption().find("프리웨어"), std::string::npos);

    // The picture, found by its role: it has neither caption nor hint.
    const std::vector<AccessibleChild> panel = AccessibleChildrenOf(box.Panel2);
    ASSERT_EQ(CountRole(panel, "graphic"), 1);
    for (const AccessibleChild& child : panel)
        if (child.role == "graphic") {
            EXPECT_EQ(child.name, "");
            ExpectBounds(child, box.Image1);
        }
    EXPECT_EQ(panel.size(), 6u) << "the picture, four texts and the link: " << Listed(panel);
    // The form's windows (the panel, the button) are its children too.
    const std::vector<AccessibleChild> own = AccessibleChildrenOf(&box);
    EXPECT_EQ(CountRole(own, "window"), 2) << Listed(own);

    // A link the pointer is over shows so.
    MouseEnter(box.LinkLabel2);
    const std::vector<AccessibleChild> hovered = AccessibleChildrenOf(box.Panel2);
    const AccessibleChild* link = Named(hovered, settings::kHomePage);
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->hot);
    MouseLeave(box.LinkLabel2);
    CloseWindow(&box);
}

} // namespace

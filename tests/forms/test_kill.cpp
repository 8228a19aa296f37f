// Ending a process, on child processes this test starts itself (never another).

#include "form_support.h"

#include "support/sleeping_child.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>

using namespace formtest;

namespace {

// The name the process list gives the child.
const std::string kChildName = testsupport::SleepingChild::Name();

class KillTest : public MainFormFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(child.Pid() > 0);
        testsupport::SleepingChild::UseRealProcessTable();
        StartMainForm(true);
    }
    ui::TListItem* ChildRow() {
        char id[16];
        std::snprintf(id, sizeof id, "%08X", static_cast<unsigned>(child.Pid()));
        for (int i = 0; i < form->ListView1->Items()->Count(); ++i)
            if (form->ListView1->Items()->Item(i)->SubItems()[0] == id)
                return form->ListView1->Items()->Item(i);
        return nullptr;
    }
    void SelectChild() {
        ui::TListItem* row = ChildRow();
        ASSERT_NE(row, nullptr);
        form->ListView1->SetSelected(row);
        ASSERT_GT(form->ListView2->Items()->Count(), 0);
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> t;
        for (const Box& b : seen)
            t.push_back(b.title + ": " + b.text);
        return t;
    }

    testsupport::SleepingChild child;
    std::vector<Box> seen;
};

TEST_F(KillTest, WithoutASelectionOnlyTheMessage) {
    AnswerBox(seen, "OK");
    KeyClick(form->ListView1, kDelete);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Information: 선택된 프로세스가 없습니다!"}));
    EXPECT_TRUE(child.Alive());
}

TEST_F(KillTest, YesEndsTheChildReportsItAndRefreshes) {
    SelectChild();
    ui::TListItem* row = ChildRow();
    row->SetCaption("my sleep"); // edited in place: the messages use it as it stands
    AnswerBox(seen, "&Yes");
    OnNextModal([this](Modal& box) {
        // The success message comes before the refresh.
        EXPECT_NE(ChildRow(), nullptr);
        seen.push_back({box.title, box.text});
        PressButton(box, "OK");
    });
    form->acToolKill->Execute();
    EXPECT_EQ(Texts(), (std::vector<std::string>{
                           "Confirm: 'my sleep' 프로세스를 끝냅니다.",
                           "Information: 'my sleep' 프로세스를 정상적으로 끝냈습니다."}));
#ifdef _WIN32
    // Gone from the list refreshed after the message: the end is waited for.
    EXPECT_EQ(ChildRow(), nullptr);
#else
    // Ended, but not yet collected by its parent (this test): a zombie, listed
    // as ps lists one.
    ASSERT_NE(ChildRow(), nullptr);
    EXPECT_EQ(ChildRow()->Caption(), "sleep <defunct>");
#endif
    EXPECT_TRUE(child.WaitKilled());
    form->acToolRefresh->Execute(); // the zombie is gone from /proc once reaped
    EXPECT_EQ(ChildRow(), nullptr);
    EXPECT_EQ(form->ListView2->Items()->Count(), 0);
    EXPECT_EQ(form->Label2->Caption(), " 프로세서가 사용중인 모듈 : 0");
}

TEST_F(KillTest, RefreshRunsAfterSuccess) {
    SelectChild();
    // A caption no process has: only a refill of the list removes it. (The
    // row count is no sign: other processes come and go meanwhile.)
    const std::string marker = "not re-read";
    ASSERT_GT(form->ListView1->Items()->Count(), 1);
    ui::TListItem* other = form->ListView1->Items()->Item(0) == form->ListView1->Selected()
                               ? form->ListView1->Items()->Item(1)
                               : form->ListView1->Items()->Item(0);
    other->SetCaption(marker);
    AnswerBox(seen, "&Yes");
    AnswerBox(seen, "OK");
    form->acToolKill->Execute();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(form->ListView1->SelCount(), 0);
    const std::vector<std::string> names = Column(form->ListView1, 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), marker), 0) << "the process list was re-read";
    EXPECT_EQ(form->ListView2->Items()->Count(), 0);
    EXPECT_TRUE(child.WaitKilled());
}

TEST_F(KillTest, NoEscapeAndTheCloseBoxLeaveTheChildAlone) {
    SelectChild();
    const auto rows = Rows(form->ListView1);
    const auto modules = Rows(form->ListView2);
    const std::vector<std::pair<const char*, std::function<void(Modal&)>>> refusals = {
        {"No", [](Modal& box) { PressButton(box, "&No"); }},
        {"Escape", [](Modal& box) { KeyOnModal(box, kEscape); }},
        {"close box", [](Modal& box) { CloseModal(box); }},
    };
    for (const auto& [name, refuse] : refusals) {
        seen.clear();
        OnNextModal([&, refuse = refuse](Modal& box) {
            seen.push_back({box.title, box.text});
            refuse(box);
        });
        form->acToolKill->Execute();
        EXPECT_EQ(seen.size(), 1u) << name << ": no further message";
        EXPECT_TRUE(child.Alive()) << name;
        EXPECT_EQ(Rows(form->ListView1), rows) << name;
        EXPECT_EQ(Rows(form->ListView2), modules) << name;
    }
}

TEST_F(KillTest, EnterAnswersYes) {
    SelectChild();
    OnNextModal([](Modal& box) { KeyOnModal(box, kReturn); });
    AnswerBox(seen, "OK");
    form->acToolKill->Execute();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "'" + kChildName + "' 프로세스를 정상적으로 끝냈습니다.");
    EXPECT_TRUE(child.WaitKilled());
}

TEST_F(KillTest, AChildThatEndedMeanwhileCannotBeOpened) {
    SelectChild();
    OnNextModal([this](Modal& box) {
        child.End();
        PressButton(box, "&Yes");
    });
    AnswerBox(seen, "OK");
    const auto rows = Rows(form->ListView1);
    form->acToolKill->Execute();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Information: '" + kChildName +
                                                 "' 프로세스에 접근 할 수 없습니다."}));
    EXPECT_EQ(Rows(form->ListView1), rows) << "nothing refreshed";
}

// A row read before its process ended and its ID was reused must not end the
// process that now has that ID.
TEST_F(KillTest, AStaleRowDoesNotEndTheProcessNowBehindItsId) {
    SelectChild();
    ui::TListItem* row = ChildRow();
    ASSERT_NE(row->Data, 0u) << "the start time is kept with the row";
    row->Data += 1; // as if the row had been read from an earlier process
    AnswerBox(seen, "&Yes");
    AnswerBox(seen, "OK");
    form->acToolKill->Execute();
    EXPECT_EQ(Texts(), (std::vector<std::string>{
                           "Confirm: '" + kChildName + "' 프로세스를 끝냅니다.",
                           "Information: '" + kChildName + "' 프로세스에 접근 할 수 없습니다."}));
    EXPECT_TRUE(child.Alive());
}

} // namespace

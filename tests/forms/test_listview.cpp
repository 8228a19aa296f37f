// The list view's in-place edit of a caption: what a commit writes and where
// the selection is once the edit has ended; where the selection is after a sort.

#include "form_support.h"

#include "platform/ui/comctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/stdctrls.h"

#include <gtest/gtest.h>
#include <string>

using namespace formtest;

namespace {

class ListEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.SetClientSize(300, 300);
        list = new ui::TListView(&window, "List");
        list->SetHeight(200);
        list->SetAlign(ui::alTop);
        list->SetTabStop(true);
        list->AddColumn("Name", 120, ui::taLeftJustify);
        elsewhere = new ui::TMemo(&window, "Elsewhere");
        elsewhere->SetAlign(ui::alClient);
        elsewhere->SetTabStop(true);
        for (const char* caption : {"first.dll", "second.dll", "third.dll"})
            list->Items()->Add()->SetCaption(caption);
        ShowAndWait(&window);
    }
    void TearDown() override { CloseWindow(&window); }

    // Selects `row` and opens its editor as a slow second click does.
    bool StartEdit(ui::TListItem* row) {
        list->SetSelected(row);
        list->SetFocus();
        list->EditCaption(row);
        ProcessEvents();
        return Editing(list);
    }

    // Ends the edit by clicking the other control, as a click away from the list does.
    void ClickElsewhere() {
        MouseClick(elsewhere, 10, 10);
        ProcessEvents();
        EXPECT_EQ(FocusedControl(), elsewhere);
    }

    ui::TForm window{nullptr};
    ui::TListView* list = nullptr;
    ui::TMemo* elsewhere = nullptr;
};

// An edit that leaves the text as it was keeps the caption's bytes, even those
// no conversion gives back; a changed text is stored in the narrow encoding.
TEST_F(ListEditTest, CommitKeepsTheBytesOfAnUnchangedText) {
    struct Case {
        const char* before;
        const char* typed; // keys typed at the end of the text; "\b" erases one character
        const char* after;
    } cases[] = {
        {"bad\xff.dll", "", "bad\xff.dll"},
        {"\xed\x95\x9c\xea\xb8\x80.dll", "", "\xed\x95\x9c\xea\xb8\x80.dll"},
        {"plain.dll", "", "plain.dll"},
        {"bad\xff.dll", "x\b", "bad\xff.dll"}, // changed and changed back
        {"plain.dll", "\bx", "plain.dlx"},
        {"plain.dll", "\b\b\b\xec\x83\x88", "plain.\xec\x83\x88"},
    };
    ui::TListItem* row = list->Items()->Item(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("edit of ") + c.before + " typing " + c.typed);
        row->SetCaption(c.before);
        ASSERT_TRUE(StartEdit(row));
        KeyClickFocused(kEnd);
        std::string text;
        for (const char* p = c.typed;; ++p) {
            if (*p == '\b' || *p == '\0') {
                if (!text.empty())
                    TypeText(text);
                text.clear();
                if (*p == '\0')
                    break;
                KeyClickFocused(kBack);
            } else {
                text += *p;
            }
        }
        ClickElsewhere();
        EXPECT_EQ(row->Caption(), c.after);
    }
}

// However the edit ends, the edited row stays the selected one and the list's
// current row, and no editor opens on another row.
TEST_F(ListEditTest, EndingAnEditKeepsTheEditedRowSelected) {
    struct Way {
        const char* name;
        std::function<void()> end;
    } ways[] = {
        {"Tab", [] { KeyClickFocused(kTab); }},
        {"Shift+Tab", [] { KeyClickFocused(kTab, kShiftMod); }},
        {"Enter", [] { KeyClickFocused(kReturn); }},
        {"click elsewhere", [this] { ClickElsewhere(); }},
    };
    ui::TListItem* row = list->Items()->Item(1);
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_TRUE(StartEdit(row));
        const std::string text = std::string("renamed by ") + way.name;
        KeyClickFocused('A', kCtrlMod); // the whole caption, replaced by what is typed
        TypeText(text);
        EXPECT_EQ(EditorText(list), text);
        way.end();
        ProcessEvents();
        EXPECT_EQ(row->Caption(), text);
        EXPECT_EQ(list->Selected(), row);
        EXPECT_FALSE(Editing(list));
        // The edited row is the current one: the next row down is the one after it.
        KeyClick(list, kDown);
        EXPECT_EQ(list->Selected(), list->Items()->Item(2));
        EXPECT_FALSE(Editing(list));
    }
}

using ListSortTest = ListEditTest;

// A sort moves the rows under the selection: the selected row stays selected
// and the current one wherever it lands, without a selection event, and the
// keys move on from its new place.
TEST_F(ListSortTest, SortKeepsTheSelectedRowCurrent) {
    struct Case {
        const char* selected;
        int direction;
        const char* below; // the row the Down key selects after the sort ("" for none)
    } cases[] = {
        {"first.dll", -1, ""},        // moves from the top to the bottom
        {"third.dll", -1, "second.dll"}, // from the bottom to the top
        {"second.dll", -1, "first.dll"}, // stays in the middle
        {"second.dll", 1, "third.dll"},
    };
    int direction = 1;
    list->OnCompare = [&direction](ui::TObject*, ui::TListItem* a, ui::TListItem* b, int,
                                   int& compare) {
        compare = a->Caption().compare(b->Caption()) * direction;
    };
    int selectionEvents = 0;
    list->OnSelectItem = [&selectionEvents](ui::TObject*, ui::TListItem*, bool) {
        ++selectionEvents;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.selected) + (c.direction < 0 ? " descending" : " ascending"));
        // Each case starts from the rows in ascending order.
        direction = 1;
        list->AlphaSort();
        ui::TListItem* row = nullptr;
        for (int i = 0; i < list->Items()->Count(); ++i)
            if (list->Items()->Item(i)->Caption() == c.selected)
                row = list->Items()->Item(i);
        ASSERT_NE(row, nullptr);
        ClickRow(list, row->Index());
        ProcessEvents();
        ASSERT_EQ(list->Selected(), row);
        selectionEvents = 0;

        direction = c.direction;
        list->AlphaSort();
        ProcessEvents();
        EXPECT_EQ(selectionEvents, 0);
        EXPECT_EQ(list->Selected(), row);
        KeyClick(list, kDown);
        ProcessEvents();
        ASSERT_NE(list->Selected(), nullptr);
        EXPECT_EQ(list->Selected()->Caption(), *c.below ? c.below : c.selected);
    }
}

} // namespace

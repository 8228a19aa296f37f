// The main form's columns: what a fill writes into a row is what the commands
// read back from it, whatever the order of the columns, so a column added
// before Path cannot make the file-properties command open another file.

#include "forms/frmMainColumns.h"

#include "common/text.h"
#include "support/fake_proc.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using mainform::Column;
using mainform::Columns;
using mainform::ModuleColumn;
using mainform::ProcessColumn;
using testsupport::NativePath;

// Rows without a view: the fill and the readers need no back end.
class NoView : public ui::TListItemsPeer {
public:
    // The list takes this object as its peer; the base part is already constructed when the member
    // initializer runs, so the reference is valid.
    ui::TListItems items{*this};

private:
    // The overrides can be private because the list reaches them through the base class.
    void BeginInsertRows(int, int) override {}
    void EndInsertRows() override {}
    void BeginReset() override {}
    void EndReset() override {}
    void RowChanged(int) override {}
    void BeginReorder() override {}
    void EndReorder() override {}
    void PostFlush() override {}
    void SelectRow(int) override {}
    void ItemSelected(ui::TListItem*, bool) override {}
};

// Copies the columns into a vector of its own, so the helpers below can insert and rotate without
// touching the shared column tables.
template <class Id> std::vector<Column<Id>> Shown(const Columns<Id>& columns) {
    return {columns.All().begin(), columns.All().end()};
}

// The list's columns with `extra` shown just before Path, as a new column would be.
template <class Id>
std::vector<Column<Id>> WithColumnBeforePath(const Columns<Id>& columns, Column<Id> extra) {
    std::vector<Column<Id>> shown = Shown(columns);
    // The index comes from the original columns but fits the copy, which still has the same order.
    // Path and everything after it move one place right.
    shown.insert(shown.begin() + columns.IndexOf(Id::Path), extra);
    return shown;
}

// The list's columns with Path moved to the front, where it becomes the caption.
template <class Id> std::vector<Column<Id>> WithPathFirst(const Columns<Id>& columns) {
    std::vector<Column<Id>> shown = Shown(columns);
    // Rotates just the range that ends with Path: with Path at index 5, Path goes to 0, indexes 0
    // to 4 become 1 to 5, and later columns stay put.
    std::rotate(shown.begin(), shown.begin() + columns.IndexOf(Id::Path),
                shown.begin() + columns.IndexOf(Id::Path) + 1);
    return shown;
}

// The strict limit leaves room for the terminating zero: a field of 4 takes at most 3 characters.
// A failed assertion returns from this helper alone, so the calling test goes on with the field
// unchanged.
template <std::size_t N> void SetField(char (&field)[N], const std::string& text) {
    ASSERT_LT(text.size(), N);
    std::memcpy(field, text.c_str(), text.size() + 1);
}

TEST(MainColumnsTest, ModuleFileIsReadFromWhereTheFillWroteIt) {
    const std::string file = NativePath("/opt/lib/libwidget.so");
    sysinfo::MODULEENTRY32 entry{};
    entry.th32ModuleID = 0x1234;
    entry.GlblcntUsage = 3;
    entry.ProccntUsage = 2;
    entry.modBaseSize = 40960;
    SetField(entry.szModule, "libwidget.so");
    SetField(entry.szExePath, file);

    // Repeats an ID the list already has. Both columns are filled from the same entry, so a lookup
    // by Size must give the same text whichever of the two it finds.
    const Column<ModuleColumn> sizeAgain{ModuleColumn::Size, "Size", 100, ui::taRightJustify,
                                         mainform::CellKind::Count};
    const struct {
        const char* name;
        std::vector<Column<ModuleColumn>> shown;
    } cases[] = {
        {"as shown", Shown(mainform::kModuleColumns)},
        {"a column before Path", WithColumnBeforePath(mainform::kModuleColumns, sizeAgain)},
        {"Path first", WithPathFirst(mainform::kModuleColumns)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Columns<ModuleColumn> columns{c.shown};
        NoView list;
        ui::TListItem* row = list.items.Add();
        // The callback is asked by column ID, not by position, so the same entry can fill every
        // layout.
        columns.Fill(*row, [&](ModuleColumn id) { return mainform::ModuleCell(id, entry); });

        // The first column is the row's caption and the others are subitems, hence the one added.
        // Stopping here keeps the reads below from reaching for cells that were not written.
        ASSERT_EQ(row->SubItems().Count() + 1, c.shown.size());
        EXPECT_EQ(mainform::ModuleFileOf(columns, *row), file);
        EXPECT_EQ(columns.Cell(*row, ModuleColumn::ModuleId), "00001234");
        // The expected text uses the running locale's separator, so the test does not depend on
        // the machine's settings.
        EXPECT_EQ(columns.Cell(*row, ModuleColumn::Size),
                  common::FormatCount(40960, common::LocaleThousandSeparator()));
    }
}

TEST(MainColumnsTest, ProcessIdIsReadFromWhereTheFillWroteIt) {
    sysinfo::PROCESSENTRY32 entry{};
    // Differs from the parent ID, so a reader that picks the parent's cell returns 1 instead of
    // 0x4d2 and fails.
    entry.th32ProcessID = 0x4d2;
    entry.th32ParentProcessID = 0x1;
    entry.cntThreads = 7;
    SetField(entry.szExeFile, NativePath("/usr/bin/widget"));

    const Column<ProcessColumn> parentAgain{ProcessColumn::ParentId, "Parent ID", 70,
                                            ui::taLeftJustify, mainform::CellKind::Text};
    const struct {
        const char* name;
        std::vector<Column<ProcessColumn>> shown;
    } cases[] = {
        {"as shown", Shown(mainform::kProcessColumns)},
        {"a column before Process ID",
         [&] {
             std::vector<Column<ProcessColumn>> shown = Shown(mainform::kProcessColumns);
             // Index 1 is the first subitem. A reader with a fixed position there would now get
             // the parent's ID.
             shown.insert(shown.begin() + 1, parentAgain);
             return shown;
         }()},
        {"Path first", WithPathFirst(mainform::kProcessColumns)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Columns<ProcessColumn> columns{c.shown};
        NoView list;
        ui::TListItem* row = list.items.Add();
        columns.Fill(*row, [&](ProcessColumn id) { return mainform::ProcessCell(id, entry); });

        // The cell holds hexadecimal text, so reading it back must parse base 16 to return 0x4d2.
        EXPECT_EQ(mainform::ProcessIdOf(columns, *row), 0x4d2u);
        // The one full path in the entry is split over two columns: the file name here, the folder
        // with its closing separator in Path.
        EXPECT_EQ(columns.Cell(*row, ProcessColumn::Name), "widget");
        EXPECT_EQ(columns.Cell(*row, ProcessColumn::Path), NativePath("/usr/bin/"));
        EXPECT_EQ(columns.Cell(*row, ProcessColumn::Threads), "7");
    }
}

// A header's position sorts by that column's kind of value, wherever the
// column is shown: a count compares as a number, not as text.
TEST(MainColumnsTest, SortingFollowsTheColumnsKindAtItsPosition) {
    const std::vector<Column<ModuleColumn>> pathFirst = WithPathFirst(mainform::kModuleColumns);
    const Columns<ModuleColumn> columns{pathFirst};
    NoView list;
    // The list owns the rows. The first pointer is still used after the second Add, so adding a
    // row must not move the earlier ones.
    auto makeRow = [&](std::uint32_t size) {
        sysinfo::MODULEENTRY32 entry{};
        entry.modBaseSize = size;
        SetField(entry.szModule, "m");
        ui::TListItem* row = list.items.Add();
        columns.Fill(*row, [&](ModuleColumn id) { return mainform::ModuleCell(id, entry); });
        return row;
    };
    const ui::TListItem* small = makeRow(9000);
    const ui::TListItem* large = makeRow(10000);
    // Looked up in the rotated columns, since an index from the usual order could name a different
    // column here.
    const int size = columns.IndexOf(ModuleColumn::Size);
    EXPECT_LT(columns.Compare(size, *small, *large), 0);
    // The reversed call catches a comparison that returns a negative result whatever the order of
    // its arguments.
    EXPECT_GT(columns.Compare(size, *large, *small), 0);
    // As text "10,000" would come before "9,000".
    EXPECT_LT(mainform::CompareCells(mainform::CellKind::Text,
                                     columns.Cell(*large, ModuleColumn::Size),
                                     columns.Cell(*small, ModuleColumn::Size)),
              0);
}

} // namespace

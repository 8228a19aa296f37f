#pragma once
// The main form's two lists, column by column: the header the layout shows,
// the text a fill writes into each cell, how a column sorts, and where the
// commands find a row's process ID and file. The cells are the only store of
// what the lists show, so whatever reads a cell finds its position here by the
// column's name, never by a number of its own: a column added anywhere moves
// the writer and every reader together.

#include "platform/ui/comctrls.h"
#include "sysinfo/toolhelp.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace mainform {

// What a column's cells hold, which decides how the column sorts.
enum class CellKind {
    Text,   // compared as text
    Number, // a decimal number as written
    Count,  // a decimal number in groups, with the locale's thousands separator
};

// How two cells of a column of `kind` order: negative, 0 or positive.
int CompareCells(CellKind kind, std::string_view a, std::string_view b);

template <class Id> struct Column {
    Id id;
    const char* caption;
    int width;
    ui::TAlignment alignment;
    CellKind kind;
};

// A list's columns in the order they are shown. The first is the row's
// caption, the others its cells.
template <class Id> class Columns {
public:
    constexpr explicit Columns(std::span<const Column<Id>> columns) : columns_(columns) {}

    std::span<const Column<Id>> All() const { return columns_; }

    // The column's position in the list; -1 when the list does not show it.
    int IndexOf(Id id) const {
        for (std::size_t i = 0; i < columns_.size(); ++i)
            if (columns_[i].id == id)
                return static_cast<int>(i);
        return -1;
    }

    void AddTo(ui::TListView& list) const {
        for (const Column<Id>& column : columns_)
            list.AddColumn(column.caption, column.width, column.alignment);
    }

    // Writes a new row's texts in column order: `cellText(id)` gives the text
    // of the column named `id`.
    template <class CellText> void Fill(ui::TListItem& row, CellText&& cellText) const {
        if (columns_.empty())
            return;
        row.SetCaption(cellText(columns_.front().id));
        for (const Column<Id>& column : columns_.subspan(1))
            row.SubItems().Add(cellText(column.id));
    }

    // The row's text in the column named `id`; "" when the list does not show it.
    const std::string& Cell(const ui::TListItem& row, Id id) const {
        return row.ColumnText(IndexOf(id));
    }

    // How two rows order by the column at `position` (a header's Index); a
    // position that names no column compares the empty texts.
    int Compare(int position, const ui::TListItem& a, const ui::TListItem& b) const {
        const CellKind kind = position >= 0 && static_cast<std::size_t>(position) < columns_.size()
                                  ? columns_[static_cast<std::size_t>(position)].kind
                                  : CellKind::Text;
        return CompareCells(kind, a.ColumnText(position), b.ColumnText(position));
    }

private:
    std::span<const Column<Id>> columns_;
};

// A header click: the sorted column clicked again reverses the order; another
// column is sorted in the direction the list had.
void ClickSort(int clicked, std::int32_t& sortColumn, std::int32_t& sortDir);

enum class ProcessColumn { Name, ProcessId, ParentId, DefaultHeap, Threads, Priority, Usage, Path };
enum class ModuleColumn { Name, ModuleId, GlobalUsage, ProcessUsage, Size, Path };

inline constexpr Column<ProcessColumn> kProcessColumnList[] = {
    {ProcessColumn::Name, "이름", 120, ui::taLeftJustify, CellKind::Text},
    {ProcessColumn::ProcessId, "Process ID", 70, ui::taLeftJustify, CellKind::Text},
    {ProcessColumn::ParentId, "Parent ID", 70, ui::taLeftJustify, CellKind::Text},
    {ProcessColumn::DefaultHeap, "Def. Heap", 70, ui::taLeftJustify, CellKind::Text},
    {ProcessColumn::Threads, "Thread", 50, ui::taRightJustify, CellKind::Number},
    {ProcessColumn::Priority, "Priority", 50, ui::taRightJustify, CellKind::Number},
    {ProcessColumn::Usage, "Usage", 50, ui::taRightJustify, CellKind::Number},
    {ProcessColumn::Path, "Path", 170, ui::taLeftJustify, CellKind::Text},
};
inline constexpr Column<ModuleColumn> kModuleColumnList[] = {
    {ModuleColumn::Name, "이름", 120, ui::taLeftJustify, CellKind::Text},
    {ModuleColumn::ModuleId, "Module ID", 70, ui::taLeftJustify, CellKind::Text},
    {ModuleColumn::GlobalUsage, "G Usage", 70, ui::taRightJustify, CellKind::Count},
    {ModuleColumn::ProcessUsage, "M Usage", 70, ui::taRightJustify, CellKind::Count},
    {ModuleColumn::Size, "Size", 100, ui::taRightJustify, CellKind::Count},
    {ModuleColumn::Path, "Path", 220, ui::taLeftJustify, CellKind::Text},
};
inline constexpr Columns<ProcessColumn> kProcessColumns{kProcessColumnList};
inline constexpr Columns<ModuleColumn> kModuleColumns{kModuleColumnList};

// The text a fill writes into a process's or a module's cell of column `id`.
std::string ProcessCell(ProcessColumn id, const sysinfo::PROCESSENTRY32& entry);
std::string ModuleCell(ModuleColumn id, const sysinfo::MODULEENTRY32& entry);

// What the commands read back from a row: the process the row names (ending
// it, listing its modules) and the module's file (its properties).
std::uint32_t ProcessIdOf(const Columns<ProcessColumn>& columns, const ui::TListItem& row);
std::string ModuleFileOf(const Columns<ModuleColumn>& columns, const ui::TListItem& row);

} // namespace mainform

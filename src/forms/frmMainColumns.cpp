/*
 * Supplies the texts of the cells in the main form's two lists, the order of two cells and the
 * sort state after a header click. The cells are written from snapshot entries, and ProcessIdOf
 * and ModuleFileOf turn them back into an ID and a path, so a change to how a cell is written
 * needs a matching change where it is read.
 */
#include "forms/frmMainColumns.h"

#include "common/text.h"

#include <cstring>

namespace mainform {

namespace {

// The fields are fixed arrays that need not hold a terminating zero.
template <std::size_t N> std::string FieldText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

} // namespace

// Numbers must not be ordered as text: there "1,234" would come before "987", because "1" is below
// "9", while as counts 1234 is the larger.
int CompareCells(CellKind kind, std::string_view a, std::string_view b) {
    switch (kind) {
    case CellKind::Number:
        return common::CompareNumber(a, b);
    case CellKind::Count: {
        // The counts carry the locale's group separator, which need not be ",".
        static const std::string separators = "," + common::LocaleThousandSeparator();
        return common::CompareNumber(a, b, separators);
    }
    case CellKind::Text:
        break;
    }
    return common::CompareText(a, b);
}

// Starting from column -1 and direction 1, a click on 4 gives 4 and 1, a second click on 4 gives 4
// and -1, and a click on 0 then gives 0 and still -1.
void ClickSort(int clicked, std::int32_t& sortColumn, std::int32_t& sortDir) {
    if (clicked == sortColumn)
        sortDir = -sortDir;
    sortColumn = clicked;
}

std::string ProcessCell(ProcessColumn id, const sysinfo::PROCESSENTRY32& entry) {
    switch (id) {
    case ProcessColumn::Name:
        return common::SplitPath(FieldText(entry.szExeFile)).name;
    case ProcessColumn::ProcessId:
        return common::HexId(entry.th32ProcessID);
    case ProcessColumn::ParentId:
        return common::HexId(entry.th32ParentProcessID);
    // The cast keeps the low 32 bits where the heap ID is a wider type.
    case ProcessColumn::DefaultHeap:
        return common::HexId(static_cast<sysinfo::DWORD>(entry.th32DefaultHeapID));
    case ProcessColumn::Threads:
        return std::to_string(entry.cntThreads);
    case ProcessColumn::Priority:
        return std::to_string(entry.pcPriClassBase);
    case ProcessColumn::Usage:
        return std::to_string(entry.cntUsage);
    case ProcessColumn::Path:
        return common::SplitPath(FieldText(entry.szExeFile)).folder;
    }
    return {};
}

std::string ModuleCell(ModuleColumn id, const sysinfo::MODULEENTRY32& entry) {
    switch (id) {
    case ModuleColumn::Name:
        return FieldText(entry.szModule);
    case ModuleColumn::ModuleId:
        return common::HexId(entry.th32ModuleID);
    case ModuleColumn::GlobalUsage:
        return common::FormatCount(entry.GlblcntUsage);
    case ModuleColumn::ProcessUsage:
        return common::FormatCount(entry.ProccntUsage);
    case ModuleColumn::Size:
        return common::FormatCount(entry.modBaseSize);
    case ModuleColumn::Path:
        return common::SplitPath(FieldText(entry.szExePath)).folder;
    }
    return {};
}

std::uint32_t ProcessIdOf(const Columns<ProcessColumn>& columns, const ui::TListItem& row) {
    return common::ParseHexId(columns.Cell(row, ProcessColumn::ProcessId));
}

std::string ModuleFileOf(const Columns<ModuleColumn>& columns, const ui::TListItem& row) {
    return common::JoinPath(columns.Cell(row, ModuleColumn::Path),
                            columns.Cell(row, ModuleColumn::Name));
}

} // namespace mainform

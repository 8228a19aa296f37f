#pragma once
// The rows the sort benchmarks sort, on Linux and in the Windows program
// alike: 10,000 process-like rows, the main form's comparison for a column,
// and that comparison run by std::stable_sort over plain vectors (the floor).

#include "platform/ui/comctrls.h"

#include <string>
#include <vector>

namespace benchsupport {

using SortRow = std::vector<std::string>; // caption, then the seven cells

// 10,000 rows of process-like cells in a fixed random order.
std::vector<SortRow> MakeRows();

// The floor: `rows` in the order the process list's handler sorts them by
// `column` (4, a number, or 7, a text), by std::stable_sort with the same
// comparison on plain vectors.
void StableSortRows(std::vector<const SortRow*>& rows, int column);

// Replaces the list's rows with `rows`; the list learns of them once the
// platform's events run.
void FillList(ui::TListView& list, const std::vector<SortRow>& rows);

} // namespace benchsupport

#include "sort_rows.h"

#include "common/text.h"

#include <algorithm>
#include <random>

namespace benchsupport {

std::vector<SortRow> MakeRows() {
    std::vector<SortRow> rows;
    std::mt19937 random(12345);
    const char* names[] = {"systemd", "bash", "Xorg", "kworker", "_private", "sshd", "python3"};
    for (int i = 0; i < 10000; ++i) {
        const unsigned pid = random() % 4000000;
        rows.push_back({std::string(names[random() % 7]) + std::to_string(random() % 1000),
                        common::HexId(pid), common::HexId(random() % 4000000), "00000000",
                        std::to_string(random() % 5000), std::to_string(int(random() % 60) - 20),
                        "0", "/usr/lib/x86_64-linux-gnu/" + std::to_string(random() % 50) + "/"});
    }
    return rows;
}

void StableSortRows(std::vector<const SortRow*>& rows, int column) {
    std::stable_sort(rows.begin(), rows.end(), [column](const SortRow* a, const SortRow* b) {
        const std::string& x = (*a)[static_cast<std::size_t>(column)];
        const std::string& y = (*b)[static_cast<std::size_t>(column)];
        return (column == 4 ? common::CompareNumber(x, y) : common::CompareText(x, y)) < 0;
    });
}

void FillList(ui::TListView& list, const std::vector<SortRow>& rows) {
    ui::TListItems* items = list.Items();
    items->Clear();
    for (const auto& row : rows) {
        ui::TListItem* item = items->Add();
        item->SetCaption(row[0]);
        for (std::size_t c = 1; c < row.size(); ++c)
            item->SubItems().Add(row[c]);
    }
}

} // namespace benchsupport

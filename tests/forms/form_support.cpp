// The back-end-free part of the form tests' support.

#include "form_support.h"

#include "platform/ui/application.h"

namespace formtest {

void AnswerBox(std::vector<Box>& seen, const std::string& button) {
    OnNextModal([&seen, button](Modal& box) {
        seen.push_back({box.title, box.text});
        PressButton(box, button);
    });
}

TMainForm* CreateMainForm() {
    ui::Application->CreateForm(MainForm);
    ProcessEvents();
    return MainForm;
}

void ReleaseMainForm() {
    ui::Application->ReleaseMainForm();
    MainForm = nullptr;
    ProcessEvents();
}

void MainFormFixture::StartMainForm(bool shown) {
    form = CreateMainForm();
    if (shown)
        ShowAndWait(form);
}

void MainFormFixture::TearDown() {
    ReleaseMainForm();
    ExpectNoPendingAnswers();
}

std::vector<std::string> Rows(ui::TListView* list) {
    std::vector<std::string> rows;
    for (int i = 0; i < list->Items()->Count(); ++i) {
        const ui::TListItem* item = list->Items()->Item(i);
        std::string row = item->Caption();
        for (std::size_t c = 0; c < item->SubItems().Count(); ++c)
            row += "|" + item->SubItems()[c];
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> Column(ui::TListView* list, int column) {
    std::vector<std::string> cells;
    for (int i = 0; i < list->Items()->Count(); ++i)
        cells.push_back(list->Items()->Item(i)->ColumnText(column));
    return cells;
}

} // namespace formtest

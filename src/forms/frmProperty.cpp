#include "forms/frmProperty.h"

#include "report/version_report.h"

using namespace ui;

TPropertyForm* PropertyForm = nullptr;

TPropertyForm::TPropertyForm(TComponent* owner) : TForm(owner) {
    // Placed once it is all there, not control by control.
    DisableAlign();
    LoadLayout();
    EnableAlign();
}

void TPropertyForm::LoadLayout() {
    SetName("PropertyForm");
    SetCaption("속성");
    SetClientSize(389, 377);
    SetBorder(bsSingle, false, false);
    SetPosition(poScreenCenter);
    SetColor(clBtnFace);
    SetFont({"MS Sans Serif", -11});

    Memo1 = new TMemo(this, "Memo1");
    Memo1->SetBounds(8, 8, 369, 329);
    Memo1->SetReadOnly(true);
    Memo1->SetWordWrap(false);
    Memo1->SetScrollBars(TMemo::ssVertical);
    Memo1->SetTabOrder(0);
    BitBtn2 = new TBitBtn(this, "BitBtn2", TBitBtn::bkOK, "확인");
    BitBtn2->SetBounds(304, 344, 75, 25);
    BitBtn2->SetTabOrder(1);
    // First in the tab order, the memo has the focus when the dialog opens.
    Memo1->SetFocus();
    OnClose = Handler(this, &TPropertyForm::FormClose);
}

void TPropertyForm::FormClose(TObject* /*Sender*/, TCloseAction& Action) {
    Action = caFree;
    PropertyForm = nullptr;
}

void TPropertyForm::ShowFileInfo(const std::string& FileName) {
    Memo1->Clear();
    for (const std::string& line : report::VersionReport(FileName))
        Memo1->Add(line);
}

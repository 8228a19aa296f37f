#pragma once
// The file-properties dialog: a read-only report of a file's version resource.

#include "platform/ui/buttons.h"
#include "platform/ui/forms.h"
#include "platform/ui/stdctrls.h"

#include <string>

class TPropertyForm : public ui::TForm {
public:
    explicit TPropertyForm(ui::TComponent* owner);

    ui::TMemo* Memo1;
    ui::TBitBtn* BitBtn2;

    void FormClose(ui::TObject* Sender, ui::TCloseAction& Action);

    // Replaces the memo's text with the report on FileName; every failure ends
    // up as lines of the report, never as an error.
    void ShowFileInfo(const std::string& FileName);

private:
    void LoadLayout();
};

extern TPropertyForm* PropertyForm;

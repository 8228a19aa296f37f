#pragma once
// The file-properties dialog: a read-only report of a file's version resource.

#include "platform/vcl/form.h"
#include "platform/vcl/stdctrls.h"

#include <string>

class TPropertyForm : public vcl::TForm {
    Q_OBJECT
public:
    explicit TPropertyForm(QWidget* owner);

    vcl::TMemo* Memo1;
    vcl::TBitBtn* BitBtn2;

    void FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action);

    // Replaces the memo's text with the report on FileName; every failure ends
    // up as lines of the report, never as an error.
    void ShowFileInfo(const std::string& FileName);

private:
    void LoadLayout();
};

extern TPropertyForm* PropertyForm;

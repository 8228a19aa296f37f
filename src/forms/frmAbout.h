#pragma once
// The About box: the program's name, version, picture, a freeware notice and
// a copyright line, with links to the maker's home page and community page.

#include "controls/linkimage.h"
#include "controls/linklabel.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/form.h"
#include "platform/vcl/stdctrls.h"

class TAboutForm : public vcl::TForm {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* owner);

    // Components, in the order the layout declares them.
    vcl::TPanel* Panel2;
    vcl::TImage* Image1;
    vcl::TLabel* Label1;
    vcl::TLabel* Label2;
    vcl::TLabel* Label3;
    TLinkLabel* LinkLabel2;
    vcl::TLabel* Label4;
    vcl::TBitBtn* BitBtn2;
    TLinkImage* LinkImage1;

    // Event handlers.
    void FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action);

private:
    void LoadLayout();
};

// The About box while it is open; null otherwise.
extern TAboutForm* AboutForm;

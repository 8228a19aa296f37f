#pragma once
// The About box: the program's name, version, picture, a freeware notice and
// a copyright line, with links to the maker's home page and community page.

#include "controls/linkimage.h"
#include "controls/linklabel.h"
#include "platform/ui/buttons.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/stdctrls.h"

class TAboutForm : public ui::TForm {
public:
    explicit TAboutForm(ui::TComponent* owner);

    // Components, in the order the layout declares them.
    ui::TPanel* Panel2;
    ui::TImage* Image1;
    ui::TLabel* Label1;
    ui::TLabel* Label2;
    ui::TLabel* Label3;
    TLinkLabel* LinkLabel2;
    ui::TLabel* Label4;
    ui::TBitBtn* BitBtn2;
    TLinkImage* LinkImage1;

    // Event handlers.
    void FormClose(ui::TObject* Sender, ui::TCloseAction& Action);

private:
    void LoadLayout();
};

// The About box while it is open; null otherwise.
extern TAboutForm* AboutForm;

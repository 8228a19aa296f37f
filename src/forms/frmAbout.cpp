#include "forms/frmAbout.h"

#include "settings.h"

#include <string>

using namespace ui;

TAboutForm* AboutForm = nullptr;

namespace {

// Binds a member handler to a component's event slot.
template <class Form, class R, class... A> auto Handler(Form* form, R (Form::*method)(A...)) {
    return [form, method](A... args) { return (form->*method)(args...); };
}

// "Comic Sans MS" is rarely installed outside Windows: a similar hand-written
// face where there is one, else a condensed sans that keeps the title within
// its box.
QStringList ComicFamilies() {
    return {"Comic Sans MS",         "Comic Neue", "Comic Relief", "URW Chancery L", "Z003",
            "DejaVu Sans Condensed", "sans-serif"};
}

constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignTop;
constexpr Qt::Alignment kCentre = Qt::AlignHCenter | Qt::AlignTop;

const char* const kCopyright = "Copyright © Drovik Utility";
// Broken by hand: the label does not wrap words.
const char* const kFreewareNotice = "이 프로그램은 프리웨어입니다.\n"
                                    "누구나 자유롭게 사용하고\n"
                                    "배포할 수 있습니다.";

} // namespace

TAboutForm::TAboutForm(QWidget* owner) : TForm(owner) {
    LoadLayout();
    LoadedAll(this);
}

// What the form layout holds: the components with their settings and wiring.
void TAboutForm::LoadLayout() {
    setObjectName("AboutForm");
    SetCaption("등록 정보");
    SetClientSize(364, 286);
    SetBorder(bsSingle, false, false);
    SetStayOnTop(true);
    SetPosition(poScreenCenter);
    SetColor(clBtnFace);
    setFont(MakeFont({SansSerifFamilies(), 11}));

    LinkImage1 = new TLinkImage(this, "LinkImage1");
    LinkImage1->setGeometry(4, 232, 161, 50);
    LinkImage1->SetAutoSize(true);
    LinkImage1->SetCursor(crHandPoint);
    LinkImage1->SetHint("Drovik Utility 네이버 카페");
    LinkImage1->SetParentShowHint(false);
    LinkImage1->Picture()->LoadFromResourceName("about/community");
    LinkImage1->SetShowHint(true);
    LinkImage1->SetURL(settings::kCommunityPage);

    Panel2 = new TPanel(this, "Panel2");
    Panel2->setGeometry(4, 4, 357, 226);
    Panel2->SetBevels(TPanel::bvLowered, TPanel::bvRaised);

    Image1 = new TImage(Panel2, "Image1");
    Image1->setGeometry(12, 12, 100, 200);
    Image1->SetAutoSize(true);
    Image1->Picture()->LoadFromResourceName("about/image1");
    Image1->SetStretch(true);

    Label1 = new TLabel(Panel2, "Label1");
    Label1->setGeometry(117, 12, 234, 40);
    Label1->setAlignment(kCentre);
    Label1->SetCaption("Drovik DLL Info");
    Label1->setFont(MakeFont({ComicFamilies(), 29, /*bold=*/true, /*italic=*/true}));
    Label1->SetFontColor(clRed);

    Label2 = new TLabel(Panel2, "Label2");
    Label2->move(207, 56);
    Label2->setAlignment(kLeft);
    Label2->SetCaption(std::string("v") + settings::kProgramVersion);
    Label2->setFont(MakeFont({SansSerifFamilies(), 13, /*bold=*/true}));
    Label2->SetFontColor(clWindowText);
    Label2->adjustSize(); // auto size: the label takes its text's size

    Label3 = new TLabel(Panel2, "Label3");
    Label3->setGeometry(144, 173, 173, 16);
    Label3->setAlignment(kCentre);
    Label3->SetCaption(kCopyright);
    Label3->setFont(MakeFont({SansSerifFamilies(), 13}));
    Label3->SetFontColor(clWindowText);

    LinkLabel2 = new TLinkLabel(Panel2, "LinkLabel2");
    LinkLabel2->SetAutoSize(false);
    LinkLabel2->setGeometry(168, 197, 137, 13);
    LinkLabel2->SetCursor(crHandPoint);
    LinkLabel2->SetAlignment(taCenter);
    LinkLabel2->SetCaption(settings::kHomePage);
    LinkLabel2->setFont(MakeFont({SansSerifFamilies(), 11, /*bold=*/true, /*italic=*/false,
                                  /*underline=*/true}));
    LinkLabel2->SetFontColor(clNavy);
    LinkLabel2->SetURL(settings::kHomePage);
    LinkLabel2->SetNormalColor(clNavy);
    LinkLabel2->SetMouseDownColor(clRed);
    LinkLabel2->SetMouseEnterColor(clBlue);

    Label4 = new TLabel(Panel2, "Label4");
    Label4->setGeometry(129, 96, 210, 56);
    Label4->setAlignment(kLeft);
    Label4->setWordWrap(false);
    Label4->SetCaption(kFreewareNotice);
    Label4->setFont(MakeFont({GulimFamilies(), 12}));
    Label4->SetFontColor(clWindowText);

    BitBtn2 = new TBitBtn(this, "BitBtn2", TBitBtn::bkOK, "확인");
    BitBtn2->setGeometry(289, 256, 72, 26);
    // Not a tab stop: Enter presses it as the default button all the same.
    BitBtn2->setFocusPolicy(Qt::NoFocus);

    OnClose = Handler(this, &TAboutForm::FormClose);
}

void TAboutForm::FormClose(TObject* /*Sender*/, TCloseAction& Action) {
    Action = caFree;
    AboutForm = nullptr;
}

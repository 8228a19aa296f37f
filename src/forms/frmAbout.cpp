#include "forms/frmAbout.h"

#include "settings.h"

#include <string>

using namespace ui;

TAboutForm* AboutForm = nullptr;

namespace {

const char* const kCopyright = "Copyright © Drovik Utility";
// Broken by hand: the label does not wrap words.
const char* const kFreewareNotice = "이 프로그램은 프리웨어입니다.\n"
                                    "누구나 자유롭게 사용하고\n"
                                    "배포할 수 있습니다.";

} // namespace

TAboutForm::TAboutForm(TComponent* owner) : TForm(owner) {
    // Placed once it is all there, not control by control.
    DisableAlign();
    LoadLayout();
    EnableAlign();
}

// What the form layout holds: the components with their settings and wiring.
void TAboutForm::LoadLayout() {
    SetName("AboutForm");
    SetCaption("등록 정보");
    SetClientSize(364, 286);
    SetBorder(bsSingle, false, false);
    SetStayOnTop(true);
    SetPosition(poScreenCenter);
    SetColor(clBtnFace);
    SetFont({"MS Sans Serif", -11});

    LinkImage1 = new TLinkImage(this, "LinkImage1");
    LinkImage1->SetBounds(4, 232, 161, 50);
    LinkImage1->SetAutoSize(true);
    LinkImage1->SetCursor(crHandPoint);
    LinkImage1->SetHint("Drovik Utility 네이버 카페");
    LinkImage1->SetParentShowHint(false);
    LinkImage1->Picture()->LoadFromResourceName("about/community");
    LinkImage1->SetShowHint(true);
    LinkImage1->SetURL(settings::kCommunityPage);

    Panel2 = new TPanel(this, "Panel2");
    Panel2->SetBounds(4, 4, 357, 226);
    Panel2->SetBevels(bvLowered, bvRaised);
    Panel2->SetTabOrder(0);

    Image1 = new TImage(Panel2, "Image1");
    Image1->SetBounds(12, 12, 100, 200);
    Image1->SetAutoSize(true);
    Image1->Picture()->LoadFromResourceName("about/image1");
    Image1->SetStretch(true);

    auto makeLabel = [this](const char* name, TRect bounds, TAlignment alignment, bool autoSize,
                            const std::string& caption, const TFont& font) {
        auto* label = new TLabel(Panel2, name);
        label->SetAutoSize(autoSize);
        label->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
        label->SetAlignment(alignment);
        label->SetFont(font);
        label->SetCaption(caption);
        return label;
    };
    Label1 = makeLabel("Label1", Bounds(117, 12, 234, 40), taCenter, false, "Drovik DLL Info",
                       {"Comic Sans MS", -29, fsBold | fsItalic, clRed});
    Label2 = makeLabel("Label2", Bounds(207, 56, 29, 16), taLeftJustify, true,
                       std::string("v") + settings::kProgramVersion,
                       {"MS Sans Serif", -13, fsBold, clWindowText});
    Label3 = makeLabel("Label3", Bounds(144, 173, 173, 16), taCenter, false, kCopyright,
                       {"MS Sans Serif", -13, 0, clWindowText});

    LinkLabel2 = new TLinkLabel(Panel2, "LinkLabel2");
    LinkLabel2->SetAutoSize(false);
    LinkLabel2->SetBounds(168, 197, 137, 13);
    LinkLabel2->SetCursor(crHandPoint);
    LinkLabel2->SetAlignment(taCenter);
    LinkLabel2->SetCaption(settings::kHomePage);
    LinkLabel2->SetFont({"MS Sans Serif", -11, fsBold | fsUnderline, clNavy});
    LinkLabel2->SetURL(settings::kHomePage);
    LinkLabel2->SetNormalColor(clNavy);
    LinkLabel2->SetMouseDownColor(clRed);
    LinkLabel2->SetMouseEnterColor(clBlue);

    Label4 = makeLabel("Label4", Bounds(129, 96, 210, 56), taLeftJustify, false, kFreewareNotice,
                       {"굴림", -12, 0, clWindowText});
    Label4->SetWordWrap(false);

    BitBtn2 = new TBitBtn(this, "BitBtn2", TBitBtn::bkOK, "확인");
    BitBtn2->SetBounds(289, 256, 72, 26);
    // Not a tab stop: Enter presses it as the default button all the same.
    BitBtn2->SetTabStop(false);
    BitBtn2->SetTabOrder(1);

    OnClose = Handler(this, &TAboutForm::FormClose);
}

void TAboutForm::FormClose(TObject* /*Sender*/, TCloseAction& Action) {
    Action = caFree;
    AboutForm = nullptr;
}

// The About box: its life as the About command runs it (created, shown
// modally, freed on close whatever closed it), its layout, and its two links.

#include "form_support.h"

#include "forms/frmAbout.h"
#include "platform/ui/backend.h"
#include "platform/ui/stdctrls.h"
#include "settings.h"
#include "support/fake_proc.h"

#include <gtest/gtest.h>
#include <memory>
#include <set>

using namespace formtest;

namespace {

// The main form's About command, as the menu and the toolbar run it.
void AboutCommand(TMainForm* owner) {
    owner->acHelpAbout->Execute();
}

// The About box a modal window should be; anything else fails the test and
// is closed.
TAboutForm* AboutBox(Modal& modal) {
    auto* box = dynamic_cast<TAboutForm*>(modal.form);
    if (!box) {
        ADD_FAILURE() << "not the About box: " << modal.title;
        CloseModal(modal);
    }
    return box;
}

class AboutTest : public MainFormFixture {
protected:
    void SetUp() override {
        proc.Use();
        StartMainForm(false);
    }

    testsupport::FakeProc proc;
};

struct CloseWay {
    const char* name;
    std::function<void(Modal&)> close;
};

TEST_F(AboutTest, EachCommandShowsANewBoxThatIsFreedWhenClosed) {
    const std::vector<CloseWay> ways = {
        {"OK button", [](Modal& box) { PressButton(box, "확인"); }},
        {"close box", [](Modal& box) { CloseModal(box); }},
        // BitBtn2 is the default button, though it never has the focus.
        {"Enter", [](Modal& box) { KeyOnModal(box, kReturn); }},
    };
    std::vector<ui::TAlive> boxes;
    for (const CloseWay& way : ways) {
        SCOPED_TRACE(way.name);
        OnNextModal([&](Modal& modal) {
            TAboutForm* box = AboutBox(modal);
            if (!box)
                return;
            EXPECT_EQ(AboutForm, box);
            EXPECT_EQ(box->Owner(), form); // freed with the main form at the latest
            EXPECT_EQ(modal.title, "등록 정보");
            for (const ui::TAlive& earlier : boxes)
                EXPECT_FALSE(earlier);
            boxes.push_back(box->Alive());
            way.close(modal);
        });
        AboutCommand(form);
        EXPECT_EQ(AboutForm, nullptr);
        ProcessEvents();
        ASSERT_EQ(boxes.size(), &way - ways.data() + 1u);
        EXPECT_FALSE(boxes.back());
    }
}

TEST_F(AboutTest, TheLinksOpenTheirPagesAndTheBoxStaysOpen) {
    UrlCatcher catcher;
    std::vector<ui::TColor> coloursWhileOpening;
    OnNextModal([&](Modal& modal) {
        TAboutForm* box = AboutBox(modal);
        if (!box)
            return;
        TLinkLabel* label = box->LinkLabel2;
        catcher.onOpen = [&](const std::string&) {
            coloursWhileOpening.push_back(label->FontColor());
        };

        EXPECT_EQ(label->FontColor(), ui::clNavy);
        MouseEnter(label);
        EXPECT_EQ(label->FontColor(), ui::clBlue);
        MousePress(label, 3, 3);
        EXPECT_EQ(label->FontColor(), ui::clRed);
        MouseRelease(label, 3, 3);
        EXPECT_EQ(label->FontColor(), ui::clBlue);
        MouseLeave(label);
        EXPECT_EQ(label->FontColor(), ui::clNavy);
        catcher.onOpen = nullptr;

        TLinkImage* image = box->LinkImage1;
        const ui::TBitmap banner = *image->Picture()->Graphic();
        MouseEnter(image);
        MousePress(image, 3, 3);
        MouseRelease(image, 3, 3);
        MouseLeave(image);
        EXPECT_EQ(*image->Picture()->Graphic(), banner);

        EXPECT_TRUE(IsShown(box));
        EXPECT_EQ(AboutForm, box);
        // The shell is told the box's window.
        EXPECT_EQ(catcher.owners, (std::vector<platform::HWND>{box->Handle(), box->Handle()}));
        PressButton(modal, "확인");
    });
    AboutCommand(form);

    ASSERT_EQ(catcher.opened.size(), 2u);
    // The home page is written without a scheme, and goes to the shell so.
    EXPECT_EQ(catcher.opened[0], settings::kHomePage);
    EXPECT_EQ(catcher.opened[1], settings::kCommunityPage);
    // The address opens while the label still shows the pressed colour.
    EXPECT_EQ(coloursWhileOpening, std::vector<ui::TColor>{ui::clRed});
}

// The bits per pixel a built-in BMP picture's header gives.
int BmpBitCount(const char* resource) {
    const auto bytes = ui::ResourceBytes(resource);
    if (!bytes || bytes->size() < 30 || (*bytes)[0] != 'B' || (*bytes)[1] != 'M')
        return -1;
    return (*bytes)[28] | (*bytes)[29] << 8;
}

TEST_F(AboutTest, Layout) {
    TAboutForm box(form);
    EXPECT_EQ(box.Caption(), "등록 정보");
    EXPECT_EQ(box.ClientWidth(), 364);
    EXPECT_EQ(box.ClientHeight(), 286);
    EXPECT_EQ(box.BorderStyle(), ui::bsSingle); // not resizable
    EXPECT_EQ(box.Color(), ui::clBtnFace);

    // Where each control sits, in its parent; none overlaps another.
    const ui::TSize label2 = ui::Backend().TextExtent(box.Label2->Font(), box.Label2->Caption(), 0);
    const std::vector<std::pair<ui::TControl*, ui::TRect>> onForm = {
        {box.LinkImage1, ui::Bounds(4, 232, 161, 50)},
        {box.Panel2, ui::Bounds(4, 4, 357, 226)},
        {box.BitBtn2, ui::Bounds(289, 256, 72, 26)},
    };
    const std::vector<std::pair<ui::TControl*, ui::TRect>> onPanel = {
        {box.Image1, ui::Bounds(12, 12, 100, 200)},
        {box.Label1, ui::Bounds(117, 12, 234, 40)},
        {box.Label2, ui::Bounds(207, 56, label2.cx, label2.cy)}, // auto size
        {box.Label3, ui::Bounds(144, 173, 173, 16)},
        {box.LinkLabel2, ui::Bounds(168, 197, 137, 13)},
        {box.Label4, ui::Bounds(129, 96, 210, 56)},
    };
    for (const auto* group : {&onForm, &onPanel}) {
        ui::TWinControl* parent =
            group == &onForm ? static_cast<ui::TWinControl*>(&box) : box.Panel2;
        for (std::size_t i = 0; i < group->size(); ++i) {
            const auto& [control, bounds] = (*group)[i];
            SCOPED_TRACE(control->Name());
            EXPECT_EQ(control->Parent(), parent);
            EXPECT_EQ(control->BoundsRect(), bounds);
            const ui::TRect room = parent->ClientRect();
            EXPECT_TRUE(bounds.Left >= room.Left && bounds.Top >= room.Top &&
                        bounds.Right <= room.Right && bounds.Bottom <= room.Bottom);
            for (std::size_t j = i + 1; j < group->size(); ++j) {
                const ui::TRect& other = (*group)[j].second;
                EXPECT_FALSE(bounds.Left < other.Right && other.Left < bounds.Right &&
                             bounds.Top < other.Bottom && other.Top < bounds.Bottom)
                    << (*group)[j].first->Name();
            }
        }
    }

    // The texts, in the fonts asked for, each fitting its label.
    struct Text {
        ui::TCustomLabel* label;
        const char* caption; // null: a text of our own, only checked to fit
        ui::TFont font;
    };
    const std::string version = std::string("v") + settings::kProgramVersion;
    const std::vector<Text> texts = {
        {box.Label1,
         "Drovik DLL Info",
         {"Comic Sans MS", -29, ui::fsBold | ui::fsItalic, ui::clRed}},
        {box.Label2, version.c_str(), {"MS Sans Serif", -13, ui::fsBold, ui::clWindowText}},
        {box.Label3, nullptr, {"MS Sans Serif", -13, 0, ui::clWindowText}},
        {box.LinkLabel2,
         settings::kHomePage,
         {"MS Sans Serif", -11, ui::fsBold | ui::fsUnderline, ui::clNavy}},
        {box.Label4, nullptr, {"굴림", -12, 0, ui::clWindowText}},
    };
    for (const Text& t : texts) {
        SCOPED_TRACE(t.label->Name());
        if (t.caption) {
            EXPECT_EQ(t.label->Caption(), t.caption);
        }
        EXPECT_EQ(t.label->Font(), t.font);
        EXPECT_EQ(t.label->FontColor(), t.font.Color);
        // With whichever family the platform's fallbacks found.
        const ui::TSize needed = ui::Backend().TextExtent(t.label->Font(), t.label->Caption(), 0);
        EXPECT_LE(needed.cx, t.label->Width());
        // Painting clips to the label: a taller text loses its descenders.
        // Under Wine the Windows check lays out with Wine's own faces.
        EXPECT_LE(needed.cy, t.label->Height()) << "its lines lose their bottoms";
    }
    EXPECT_EQ(box.Label3->Caption().rfind("Copyright", 0), 0u);
    EXPECT_EQ(box.Label3->Caption().find('\n'), std::string::npos);
    EXPECT_NE(box.Label4->Caption().find('\n'), std::string::npos);
    EXPECT_FALSE(box.Label4->WordWrap());
    EXPECT_EQ(box.Label1->Alignment(), ui::taCenter);
    EXPECT_EQ(box.Label3->Alignment(), ui::taCenter);

    // The text link.
    TLinkLabel* link = box.LinkLabel2;
    EXPECT_EQ(link->URL(), settings::kHomePage);
    EXPECT_EQ(link->Alignment(), ui::taCenter);
    EXPECT_FALSE(link->AutoSize());
    EXPECT_EQ(link->Cursor(), ui::crHandPoint);
    EXPECT_EQ(link->NormalColor(), ui::clNavy);
    EXPECT_EQ(link->MouseDownColor(), ui::clRed);
    EXPECT_EQ(link->MouseEnterColor(), ui::clBlue);

    // The picture link: the banner, its hint, and no pictures to swap in.
    TLinkImage* banner = box.LinkImage1;
    ASSERT_NE(banner->Picture()->Graphic(), nullptr);
    EXPECT_EQ(banner->Picture()->Graphic()->Width(), 161);
    EXPECT_EQ(banner->Picture()->Graphic()->Height(), 50);
    EXPECT_EQ(BmpBitCount("about/community"), 24);
    EXPECT_TRUE(banner->AutoSize());
    EXPECT_EQ(banner->Cursor(), ui::crHandPoint);
    EXPECT_EQ(banner->Hint(), "Drovik Utility 네이버 카페");
    EXPECT_TRUE(banner->ShowHint());
    EXPECT_FALSE(banner->ParentShowHint());
    EXPECT_EQ(banner->ShownHint(), "Drovik Utility 네이버 카페");
    // The form's window gives the banner's hint where the banner is.
    EXPECT_EQ(box.HintAt(banner->Left() + 5, banner->Top() + 5), "Drovik Utility 네이버 카페");
    EXPECT_EQ(banner->URL(), settings::kCommunityPage);
    EXPECT_EQ(banner->MouseEnterPicture()->Graphic(), nullptr);
    EXPECT_EQ(banner->MouseDownPicture()->Graphic(), nullptr);

    // The picture: 256 colours.
    ASSERT_NE(box.Image1->Picture()->Graphic(), nullptr);
    const ui::TBitmap& picture = *box.Image1->Picture()->Graphic();
    EXPECT_EQ(picture.Width(), 100);
    EXPECT_EQ(picture.Height(), 200);
    EXPECT_EQ(picture.PixelFormat(), ui::pf8bit);
    const std::set<ui::TPixel> colours(picture.Pixels().begin(), picture.Pixels().end());
    EXPECT_LE(colours.size(), 256u);
    EXPECT_EQ(BmpBitCount("about/image1"), 8);
    EXPECT_TRUE(box.Image1->AutoSize());
    EXPECT_TRUE(box.Image1->Stretch());

    // The OK button: modal result OK, not in the tab chain.
    EXPECT_EQ(box.BitBtn2->Caption(), "확인");
    EXPECT_EQ(box.BitBtn2->ModalResult, ui::mrOk);
    EXPECT_FALSE(box.BitBtn2->TabStop());
}

} // namespace

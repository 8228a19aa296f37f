// The About box: its life as the About command runs it (created, shown
// modally, freed on close whatever closed it), its layout, and its two links.

#include "form_support.h"

#include "forms/frmAbout.h"
#include "platform/ui/qt/application.h"
#include "settings.h"
#include "support/fake_proc.h"
#include "sysinfo/procroot.h"

#include <QAccessible>
#include <QApplication>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QFile>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>
#include <set>

using namespace formtest;

namespace {

// The main form's About command, as the menu and the toolbar run it.
void AboutCommand(TMainForm* owner) {
    owner->acHelpAbout->trigger();
}

// The About box a modal window should be; anything else fails the test and
// is closed.
TAboutForm* AboutBox(QWidget* modal) {
    auto* box = qobject_cast<TAboutForm*>(modal);
    if (!box) {
        ADD_FAILURE() << "not the About box: " << modal->windowTitle().toStdString();
        CloseWindow(modal);
    }
    return box;
}

class AboutTest : public MainFormFixture {
protected:
    void SetUp() override {
        sysinfo::SetProcRoot(proc.Root());
        StartMainForm(false);
    }

    testsupport::FakeProc proc;
};

struct CloseWay {
    const char* name;
    std::function<void(QWidget*)> close;
};

TEST_F(AboutTest, EachCommandShowsANewBoxThatIsFreedWhenClosed) {
    const std::vector<CloseWay> ways = {
        {"OK button", [](QWidget* box) { ClickButton(box, QString::fromUtf8("확인")); }},
        {"close box", [](QWidget* box) { CloseWindow(box); }},
        // BitBtn2 is the default button, though it never has the focus.
        {"Enter", [](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); }},
    };
    std::vector<QPointer<TAboutForm>> boxes;
    for (const CloseWay& way : ways) {
        SCOPED_TRACE(way.name);
        OnNextModal([&](QWidget* modal) {
            TAboutForm* box = AboutBox(modal);
            if (!box)
                return;
            EXPECT_EQ(AboutForm, box);
            EXPECT_EQ(box->parentWidget(), form); // freed with the main form at the latest
            for (const QPointer<TAboutForm>& earlier : boxes)
                EXPECT_TRUE(earlier.isNull());
            boxes.emplace_back(box);
            way.close(box);
        });
        AboutCommand(form);
        EXPECT_EQ(AboutForm, nullptr);
        ProcessEvents();
        ASSERT_EQ(boxes.size(), &way - ways.data() + 1u);
        EXPECT_TRUE(boxes.back().isNull());
    }
}

TEST_F(AboutTest, TheLinksOpenTheirPagesAndTheBoxStaysOpen) {
    UrlCatcher catcher;
    std::vector<ui::TColor> coloursWhileOpening;
    OnNextModal([&](QWidget* modal) {
        TAboutForm* box = AboutBox(modal);
        if (!box)
            return;
        TLinkLabel* label = box->LinkLabel2;
        catcher.onOpen = [&](const QUrl&) { coloursWhileOpening.push_back(label->FontColor()); };
        const QPoint in(3, 3);
        auto mouse = [&](QWidget* w, QEvent::Type type, Qt::MouseButtons held) {
            QMouseEvent e(type, in, w->mapToGlobal(QPointF(in)), Qt::LeftButton, held,
                          Qt::NoModifier);
            QApplication::sendEvent(w, &e);
        };
        auto enter = [&](QWidget* w) {
            QEnterEvent e(in, in, w->mapToGlobal(QPointF(in)));
            QApplication::sendEvent(w, &e);
        };
        auto leave = [&](QWidget* w) {
            QEvent e(QEvent::Leave);
            QApplication::sendEvent(w, &e);
        };

        EXPECT_EQ(label->FontColor(), ui::clNavy);
        enter(label);
        EXPECT_EQ(label->FontColor(), ui::clBlue);
        mouse(label, QEvent::MouseButtonPress, Qt::LeftButton);
        EXPECT_EQ(label->FontColor(), ui::clRed);
        mouse(label, QEvent::MouseButtonRelease, Qt::NoButton);
        EXPECT_EQ(label->FontColor(), ui::clBlue);
        leave(label);
        EXPECT_EQ(label->FontColor(), ui::clNavy);
        catcher.onOpen = nullptr;

        TLinkImage* image = box->LinkImage1;
        const ui::TBitmap banner = *image->Picture()->Graphic();
        enter(image);
        mouse(image, QEvent::MouseButtonPress, Qt::LeftButton);
        mouse(image, QEvent::MouseButtonRelease, Qt::NoButton);
        leave(image);
        EXPECT_EQ(*image->Picture()->Graphic(), banner);

        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(AboutForm, box);
        ClickButton(box, QString::fromUtf8("확인"));
    });
    AboutCommand(form);

    ASSERT_EQ(catcher.opened.size(), 2u);
    // The home page is written without a scheme: it opens as a plain web address.
    EXPECT_EQ(catcher.opened[0], QUrl(QString("http://") + settings::kHomePage));
    EXPECT_EQ(catcher.opened[1], QUrl(settings::kCommunityPage));
    // The address opens while the label still shows the pressed colour.
    EXPECT_EQ(coloursWhileOpening, std::vector<ui::TColor>{ui::clRed});
}

// The bits per pixel a BMP file's header gives.
int BmpBitCount(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray header = file.read(30);
    if (header.size() < 30 || !header.startsWith("BM"))
        return -1;
    return static_cast<unsigned char>(header[28]) | static_cast<unsigned char>(header[29]) << 8;
}

TEST_F(AboutTest, Layout) {
    TAboutForm box(form);
    EXPECT_EQ(box.windowTitle(), QString::fromUtf8("등록 정보"));
    EXPECT_EQ(box.size(), QSize(364, 286));
    EXPECT_EQ(box.minimumSize(), box.maximumSize()); // not resizable
    const Qt::WindowFlags flags = box.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(box.palette().color(QPalette::Window), ui::ColorToQColor(ui::clBtnFace));

    // Where each control sits, in its parent; none overlaps another.
    const std::vector<std::pair<QWidget*, QRect>> onForm = {
        {box.LinkImage1, {4, 232, 161, 50}},
        {box.Panel2, {4, 4, 357, 226}},
        {box.BitBtn2, {289, 256, 72, 26}},
    };
    const std::vector<std::pair<QWidget*, QRect>> onPanel = {
        {box.Image1, {12, 12, 100, 200}},
        {box.Label1, {117, 12, 234, 40}},
        {box.Label2, QRect(QPoint(207, 56), box.Label2->sizeHint())}, // auto size
        {box.Label3, {144, 173, 173, 16}},
        {box.LinkLabel2, {168, 197, 137, 13}},
        {box.Label4, {129, 96, 210, 56}},
    };
    for (const auto* group : {&onForm, &onPanel}) {
        QWidget* parent = group == &onForm ? static_cast<QWidget*>(&box) : box.Panel2;
        for (std::size_t i = 0; i < group->size(); ++i) {
            const auto& [control, bounds] = (*group)[i];
            SCOPED_TRACE(control->objectName().toStdString());
            EXPECT_EQ(control->parentWidget(), parent);
            EXPECT_EQ(control->geometry(), bounds);
            EXPECT_TRUE(parent->rect().contains(bounds));
            for (std::size_t j = i + 1; j < group->size(); ++j)
                EXPECT_FALSE(bounds.intersects((*group)[j].second))
                    << (*group)[j].first->objectName().toStdString();
        }
    }

    // The texts, in the fonts asked for, each fitting its label.
    struct Text {
        QWidget* label;
        QString caption; // null: a text of our own, only checked to fit
        QString family;
        int pixels;
        bool bold, italic, underline;
        ui::TColor colour;
    };
    const QString sans = "MS Sans Serif";
    const std::vector<Text> texts = {
        {box.Label1, "Drovik DLL Info", "Comic Sans MS", 29, true, true, false, ui::clRed},
        {box.Label2, QString("v") + settings::kProgramVersion, sans, 13, true, false, false,
         ui::clWindowText},
        {box.Label3, QString(), sans, 13, false, false, false, ui::clWindowText},
        {box.LinkLabel2, settings::kHomePage, sans, 11, true, false, true, ui::clNavy},
        {box.Label4, QString(), QString::fromUtf8("굴림"), 12, false, false, false,
         ui::clWindowText},
    };
    for (const Text& t : texts) {
        SCOPED_TRACE(t.label->objectName().toStdString());
        const auto* label = qobject_cast<QLabel*>(t.label);
        const QString caption = label ? label->text() : ui::Str(box.LinkLabel2->Caption());
        if (!t.caption.isNull()) {
            EXPECT_EQ(caption, t.caption);
        }
        const QFont font = t.label->font();
        ASSERT_FALSE(font.families().isEmpty());
        EXPECT_EQ(font.families().front(), t.family);
        EXPECT_EQ(font.pixelSize(), t.pixels);
        EXPECT_EQ(font.bold(), t.bold);
        EXPECT_EQ(font.italic(), t.italic);
        EXPECT_EQ(font.underline(), t.underline);
        const QColor shown = label ? label->palette().color(QPalette::WindowText)
                                   : ui::ColorToQColor(box.LinkLabel2->FontColor());
        EXPECT_EQ(shown, ui::ColorToQColor(t.colour));
        // With whichever family the fallbacks found.
        const QSize needed = QFontMetrics(font).size(0, caption);
        EXPECT_LE(needed.width(), t.label->width());
        EXPECT_LE(needed.height(), t.label->height())
            << "in " << QFontInfo(font).family().toStdString();
    }
    EXPECT_TRUE(box.Label3->text().startsWith("Copyright"));
    EXPECT_FALSE(box.Label3->text().contains('\n'));
    EXPECT_TRUE(box.Label4->text().contains('\n'));
    EXPECT_FALSE(box.Label4->wordWrap());
    EXPECT_EQ(box.Label1->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(box.Label3->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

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
    EXPECT_EQ(BmpBitCount(":/about/community.bmp"), 24);
    EXPECT_TRUE(banner->AutoSize());
    EXPECT_EQ(banner->Cursor(), ui::crHandPoint);
    EXPECT_EQ(banner->Hint(), "Drovik Utility 네이버 카페");
    EXPECT_TRUE(banner->ShowHint());
    EXPECT_FALSE(banner->ParentShowHint());
    EXPECT_EQ(banner->toolTip(), QString::fromUtf8("Drovik Utility 네이버 카페"));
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
    EXPECT_EQ(BmpBitCount(":/about/image1.bmp"), 8);
    EXPECT_TRUE(box.Image1->AutoSize());
    EXPECT_TRUE(box.Image1->Stretch());

    // The OK button: modal result OK, not in the tab chain.
    EXPECT_EQ(box.BitBtn2->text(), QString::fromUtf8("확인"));
    EXPECT_EQ(box.BitBtn2->ModalResult, ui::mrOk);
    EXPECT_EQ(box.BitBtn2->focusPolicy(), Qt::NoFocus);
}

} // namespace

namespace {

// Labels and pictures draw themselves; assistive technology still learns what
// they show and which of them are links.
TEST_F(AboutTest, TextsAndLinksAreExposedToAssistiveTechnology) {
    TAboutForm box(form);
    struct Case {
        QWidget* control;
        QAccessible::Role role;
        std::string name;
    } cases[] = {
        {box.Label1, QAccessible::StaticText, "Drovik DLL Info"},
        {box.Label2, QAccessible::StaticText, std::string("v") + settings::kProgramVersion},
        {box.LinkLabel2, QAccessible::Link, settings::kHomePage},
        {box.LinkImage1, QAccessible::Link, "Drovik Utility 네이버 카페"},
    };
    for (const Case& c : cases) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(c.control);
        ASSERT_NE(accessible, nullptr) << c.name;
        EXPECT_EQ(accessible->role(), c.role) << c.name;
        EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), c.name);
    }
    QAccessibleInterface* image = QAccessible::queryAccessibleInterface(box.Image1);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->role(), QAccessible::Graphic);
}

} // namespace

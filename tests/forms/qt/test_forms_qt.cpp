// What only the Qt side of the About box and the links shows: the window's
// flags and palette, the Qt fonts the labels paint with, the cursor and the
// tooltip of the window under a graphic control, and what assistive
// technology learns through the window's accessible interface.

#include "../form_support.h"

#include "controls/linkimage.h"
#include "controls/linklabel.h"
#include "forms/frmAbout.h"
#include "platform/ui/qt/backend.h"
#include "settings.h"
#include "support/fake_proc.h"
#include "sysinfo/procroot.h"

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <cstdint>
#include <gtest/gtest.h>

using namespace formtest;

namespace {

class AboutQtTest : public MainFormFixture {
protected:
    void SetUp() override {
        sysinfo::SetProcRoot(proc.Root());
        StartMainForm(false);
    }

    testsupport::FakeProc proc;
};

TEST_F(AboutQtTest, WindowAndFonts) {
    TAboutForm box(form);
    QWidget* window = ui::qt::WidgetOf(&box);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("등록 정보"));
    EXPECT_EQ(window->size(), QSize(364, 286));
    EXPECT_EQ(window->minimumSize(), window->maximumSize()); // not resizable
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(window->palette().color(QPalette::Window), ui::ColorToQColor(ui::clBtnFace));

    // The Qt font each label paints with: the family asked for first, the
    // text fitting with whichever family the fallbacks found.
    struct Text {
        ui::TCustomLabel* label;
        QString family;
        int pixels;
        bool bold, italic, underline;
    };
    const QString sans = "MS Sans Serif";
    const std::vector<Text> texts = {
        {box.Label1, "Comic Sans MS", 29, true, true, false},
        {box.Label2, sans, 13, true, false, false},
        {box.Label3, sans, 13, false, false, false},
        {box.LinkLabel2, sans, 11, true, false, true},
        {box.Label4, QString::fromUtf8("굴림"), 12, false, false, false},
    };
    for (const Text& t : texts) {
        SCOPED_TRACE(t.label->Name());
        const QFont font = ui::QFontOf(t.label->Font());
        ASSERT_FALSE(font.families().isEmpty());
        EXPECT_EQ(font.families().front(), t.family);
        EXPECT_EQ(font.pixelSize(), t.pixels);
        EXPECT_EQ(font.bold(), t.bold);
        EXPECT_EQ(font.italic(), t.italic);
        EXPECT_EQ(font.underline(), t.underline);
        const QSize needed = QFontMetrics(font).size(0, ui::Str(t.label->Caption()));
        EXPECT_LE(needed.width(), t.label->Width());
        EXPECT_LE(needed.height(), t.label->Height())
            << "in " << QFontInfo(font).family().toStdString();
    }

    // The OK button never takes the focus.
    QWidget* ok = ui::qt::WidgetOf(box.BitBtn2);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->focusPolicy(), Qt::NoFocus);
}

TEST_F(AboutQtTest, TheBannerShowsItsHintAsATooltip) {
    TAboutForm box(form);
    ShowAndWait(&box);
    QWidget* window = ui::qt::WidgetOf(&box);
    const QPoint at(box.LinkImage1->Left() + 5, box.LinkImage1->Top() + 5);
    QHelpEvent help(QEvent::ToolTip, at, window->mapToGlobal(at));
    QApplication::sendEvent(window, &help);
    EXPECT_EQ(QToolTip::text(), QString::fromUtf8("Drovik Utility 네이버 카페"));
    QToolTip::hideText();
    CloseWindow(&box);
}

// The child of a window's accessible interface that tells of `name`.
QAccessibleInterface* AccessibleChild(QWidget* window, const std::string& name) {
    QAccessibleInterface* parent = QAccessible::queryAccessibleInterface(window);
    if (!parent)
        return nullptr;
    for (int i = 0; i < parent->childCount(); ++i) {
        QAccessibleInterface* child = parent->child(i);
        if (child && child->text(QAccessible::Name).toStdString() == name)
            return child;
    }
    return nullptr;
}

// Labels and pictures draw themselves; assistive technology still learns what
// they show and which of them are links.
TEST_F(AboutQtTest, TextsAndLinksAreExposedToAssistiveTechnology) {
    TAboutForm box(form);
    QWidget* panel = ui::qt::WidgetOf(box.Panel2);
    QWidget* window = ui::qt::WidgetOf(&box);
    struct Case {
        QWidget* window;
        QAccessible::Role role;
        std::string name;
    } cases[] = {
        {panel, QAccessible::StaticText, "Drovik DLL Info"},
        {panel, QAccessible::StaticText, std::string("v") + settings::kProgramVersion},
        {panel, QAccessible::Link, settings::kHomePage},
        {window, QAccessible::Link, "Drovik Utility 네이버 카페"},
    };
    for (const Case& c : cases) {
        QAccessibleInterface* accessible = AccessibleChild(c.window, c.name);
        ASSERT_NE(accessible, nullptr) << c.name;
        EXPECT_EQ(accessible->role(), c.role) << c.name;
    }
    // The picture has neither caption nor hint: found by its role.
    QAccessibleInterface* parent = QAccessible::queryAccessibleInterface(panel);
    ASSERT_NE(parent, nullptr);
    int graphics = 0;
    for (int i = 0; i < parent->childCount(); ++i)
        graphics += parent->child(i) && parent->child(i)->role() == QAccessible::Graphic;
    EXPECT_EQ(graphics, 1);
}

// A link's hand is the cursor of its form's window while the pointer is over
// it; without an address the window shows the form's own cursor again.
TEST(LinkQtTest, TheWindowShowsTheLinksCursor) {
    ui::TForm host(nullptr);
    host.SetClientSize(200, 100);
    ShowAndWait(&host);
    auto* link = new TLinkLabel(&host, "LinkLabel1");
    link->SetBounds(10, 10, 40, 20);
    link->SetURL("www.drovik.example");
    MouseEnter(link);
    QWidget* window = ui::qt::WidgetOf(&host);
    EXPECT_EQ(window->cursor().shape(), Qt::PointingHandCursor);
    link->SetURL("");
    EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor); // the form's cursor shows
    CloseWindow(&host);
}

// The Windows shell opens a host name as a web page; on Linux the program
// hands the desktop the address a browser's address bar would make of it.
TEST(ShellQtTest, AHostNameGoesToTheDesktopAsAWebAddress) {
    UrlCatcher catcher;
    for (const char* file : {"www.drovik.example", "https://drovik.example/a?b=1"})
        EXPECT_GT(reinterpret_cast<std::uintptr_t>(
                      platform::ShellExecuteA(nullptr, "open", file, nullptr, nullptr, 1)),
                  32u)
            << file;
    EXPECT_EQ(catcher.opened,
              (std::vector<std::string>{"www.drovik.example", "https://drovik.example/a?b=1"}));
    EXPECT_EQ(catcher.desktop, (std::vector<std::string>{"http://www.drovik.example",
                                                         "https://drovik.example/a?b=1"}));
}

} // namespace

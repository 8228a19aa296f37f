// The main window on the offscreen platform: start-up, the process list, the
// actions and their shortcuts, the layout rules and the default error box.

#include "form_support.h"

#include "platform/ui/qt/application.h"
#include "platform/ui/rules.h"
#include "settings.h"
#include "support/fake_proc.h"
#include "sysinfo/procroot.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QUrl>
#include <cstdlib>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace formtest;
using testsupport::FakeProc;
using testsupport::FakeProcess;

namespace {

class MainFormTest : public MainFormFixture {
protected:
    void SetUp() override {
        proc.AddProcess({.pid = 1,
                         .ppid = 0,
                         .comm = "init",
                         .threads = 1,
                         .priority = 20,
                         .exe = "/sbin/init"});
        proc.AddProcess({.pid = 0x1A4,
                         .ppid = 1,
                         .comm = "svc daemon",
                         .threads = 1234,
                         .priority = -1,
                         .exe = "/opt/my apps/svc daemon"});
        proc.AddProcess({.pid = 77, .ppid = 2, .comm = "kworker/0:1", .threads = 1, .priority = 8});
        sysinfo::SetProcRoot(proc.Root());
        StartMainForm(false);
    }

    // Menus and their access keys need the window to have the keyboard.
    void ShowActive() {
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    }

    FakeProc proc;
};

TEST_F(MainFormTest, StartsWithTheProcessListAndAnEmptyModuleList) {
    EXPECT_EQ(form->windowTitle().toStdString(), "Drovik DLL Info");
    EXPECT_EQ(form->Label1->Caption(), " 실행중인 프로세서 : 3");
    EXPECT_EQ(form->Label2->Caption(), " 프로세서가 사용중인 모듈 : 0");
    EXPECT_EQ(form->ListView2->Items()->Count(), 0);
    EXPECT_EQ(form->ListView1->SelCount(), 0);
    EXPECT_EQ(form->ListView1->Selected(), nullptr);
    // Rows in snapshot order: caption, ID cells, thread count, signed priority,
    // usage and the folder part of the path.
    EXPECT_EQ(Rows(form->ListView1),
              (std::vector<std::string>{
                  "init|00000001|00000000|00000000|1|20|0|/sbin/",
                  "kworker/0:1|0000004D|00000002|00000000|1|8|0|",
                  "svc daemon|000001A4|00000001|00000000|1234|-1|0|/opt/my apps/",
              }));
}

// The icon comes from the same .ico file as the program file's icon on
// Windows; Qt reads it through its ico plugin, which must be there.
TEST_F(MainFormTest, WindowIconHasTheSmallAndLargeSizes) {
    const QIcon icon = form->windowIcon();
    ASSERT_FALSE(icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    for (int side : {16, 32}) {
        SCOPED_TRACE(side);
        EXPECT_TRUE(sizes.contains(QSize(side, side)));
        EXPECT_EQ(icon.pixmap(side, side).size(), QSize(side, side));
    }
}

TEST_F(MainFormTest, MissingProcIsAnEmptyList) {
    sysinfo::SetProcRoot(proc.Root() + "/no-such-folder");
    form->acToolRefresh->trigger();
    EXPECT_EQ(form->ListView1->Items()->Count(), 0);
    EXPECT_EQ(form->Label1->Caption(), " 실행중인 프로세서 : 0");
}

TEST_F(MainFormTest, RefreshFromKeyMenuAndToolbarRereadsTheList) {
    form->show();
    QMenu* toolMenu = nullptr;
    for (QAction* a : form->ActionMainMenuBar1->actions())
        if (a->text() == QString::fromUtf8("도구(&T)"))
            toolMenu = a->menu();
    ASSERT_NE(toolMenu, nullptr);
    ASSERT_EQ(toolMenu->actions().size(), 3);
    EXPECT_EQ(toolMenu->actions()[0]->text(), QString::fromUtf8("새로 고침(&R)\tF5"));

    const std::vector<std::function<void()>> ways = {
        [&] { QTest::keyClick(form->ListView1, Qt::Key_F5); },
        [&] { toolMenu->actions()[0]->trigger(); },
        [&] { form->ToolButton3->click(); },
    };
    int pid = 500;
    for (const auto& refresh : ways) {
        proc.AddProcess({.pid = ++pid, .ppid = 1, .comm = "late", .exe = "/bin/late"});
        refresh();
        EXPECT_EQ(form->Label1->Caption(),
                  " 실행중인 프로세서 : " + std::to_string(form->ListView1->Items()->Count()));
        EXPECT_EQ(form->ListView1->Items()->Count(), 3 + (pid - 500));
    }
}

// F5, Enter and Delete belong to the window: they run their actions whichever
// list has the focus, also while a name is being edited, and no list sees them.
TEST_F(MainFormTest, ShortcutsActInEitherListAndDuringAnInPlaceEdit) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    int refresh = 0, property = 0, kill = 0;
    form->acToolRefresh->OnExecute = [&](ui::TObject*) { ++refresh; };
    form->acToolProperty->OnExecute = [&](ui::TObject*) { ++property; };
    form->acToolKill->OnExecute = [&](ui::TObject*) { ++kill; };

    for (QWidget* target :
         {static_cast<QWidget*>(form->ListView1), static_cast<QWidget*>(form->ListView2)}) {
        target->setFocus();
        QTest::keyClick(target, Qt::Key_F5);
        QTest::keyClick(target, Qt::Key_Return);
        QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClick(target, Qt::Key_Delete);
    }
    EXPECT_EQ(refresh, 2);
    EXPECT_EQ(property, 4);
    EXPECT_EQ(kill, 2);

    ui::TListItem* item = form->ListView1->Items()->Item(0);
    form->ListView1->EditCaption(item);
    auto* editor = form->ListView1->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    editor->setText("renamed");
    editor->setCursorPosition(0);
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClick(editor, Qt::Key_F5);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(editor->text(), "renamed") << "the editor must not see Delete";
    EXPECT_EQ(refresh, 3);
    EXPECT_EQ(property, 5);
    EXPECT_EQ(kill, 3);
    // Modified keys are not the shortcuts.
    QTest::keyClick(form->ListView1, Qt::Key_F5, Qt::ControlModifier);
    EXPECT_EQ(refresh, 3);
}

// Keys as a user gives them: every menu opens on its access key and every item
// runs on its letter inside its menu. The toolbar buttons show no captions and
// take no access key, so no letter is shared between a button and a menu.
TEST_F(MainFormTest, AccessKeysOpenTheMenusAndRunTheirItems) {
    ShowActive();
    ui::TAction* ran = nullptr;
    for (ui::TAction* action : {form->acFileExit, form->acToolRefresh, form->acToolProperty,
                                 form->acToolKill, form->acHelpHelp, form->acHelpAbout})
        action->OnExecute = [&ran, action](ui::TObject*) { ran = action; };
    struct Case {
        Qt::Key menuKey;
        const char* menu;
        Qt::Key itemKey;
        ui::TAction* action;
    } cases[] = {
        {Qt::Key_F, "파일(&F)", Qt::Key_X, form->acFileExit},
        {Qt::Key_T, "도구(&T)", Qt::Key_R, form->acToolRefresh},
        {Qt::Key_T, "도구(&T)", Qt::Key_I, form->acToolProperty},
        {Qt::Key_T, "도구(&T)", Qt::Key_T, form->acToolKill},
        {Qt::Key_H, "도움말(&H)", Qt::Key_H, form->acHelpHelp},
        {Qt::Key_H, "도움말(&H)", Qt::Key_A, form->acHelpAbout},
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c.menu) + " " + c.action->Caption;
        ran = nullptr;
        form->ListView1->setFocus();
        QTest::keyClick(form->ListView1, c.menuKey, Qt::AltModifier);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << name << ": the menu did not open";
        EXPECT_EQ(menu->title().toStdString(), c.menu) << name;
        EXPECT_EQ(ran, nullptr) << name << ": opening the menu runs nothing";
        QTest::keyClick(menu, c.itemKey);
        EXPECT_EQ(ran, c.action) << name;
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << name;
    }
}

// While the menu bar or a menu has the keyboard, Enter, Escape and the arrows
// are its own; the window's shortcuts act again once no menu is open.
TEST_F(MainFormTest, MenuBarKeepsItsKeysFromTheWindowShortcuts) {
    ShowActive();
    int property = 0, refresh = 0;
    form->acToolProperty->OnExecute = [&](ui::TObject*) { ++property; };
    form->acToolRefresh->OnExecute = [&](ui::TObject*) { ++refresh; };
    form->ListView1->setFocus();
    // Alt pressed and released alone gives the menu bar the keyboard.
    QTest::keyPress(form->ListView1, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(form->ListView1, Qt::Key_Alt, Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), form->ActionMainMenuBar1);
    QTest::keyClick(form->ActionMainMenuBar1, Qt::Key_Right);
    QTest::keyClick(form->ActionMainMenuBar1, Qt::Key_Return);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "Enter opens the menu under the bar's highlight";
    EXPECT_EQ(menu->title().toStdString(), "도구(&T)");
    EXPECT_EQ(property, 0);
    // Inside the open menu Enter runs the item under the highlight, once.
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(property, 1) << "the second item, 파일 속성, and nothing else";
    EXPECT_EQ(refresh, 0);

    // Escape leaves the bar; then the keys are the window's shortcuts again.
    QTest::keyPress(form->ListView1, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(form->ListView1, Qt::Key_Alt, Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), form->ActionMainMenuBar1);
    QTest::keyClick(form->ActionMainMenuBar1, Qt::Key_F5);
    QTest::keyClick(form->ActionMainMenuBar1, Qt::Key_Escape);
    EXPECT_EQ(refresh, 0) << "no shortcut while the menu bar has the keyboard";
    ASSERT_NE(QApplication::focusWidget(), form->ActionMainMenuBar1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    EXPECT_EQ(property, 2);
    EXPECT_EQ(refresh, 1);
}

TEST_F(MainFormTest, InPlaceEditReplacesTheCaption) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    ui::TListItem* item = form->ListView1->Items()->Item(2);
    form->ListView1->EditCaption(item);
    auto* editor = form->ListView1->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QString::fromUtf8("새 이름"));
    form->ListView1->setFocus(); // leaving the editor commits it
    ProcessEvents();
    EXPECT_EQ(item->Caption(), "새 이름");
    EXPECT_EQ(item->SubItems()[0], "000001A4") << "only the caption is edited";
}

TEST_F(MainFormTest, ActionsMenusAndTooltips) {
    struct Case {
        ui::TToolButton* button;
        const char* tooltip;
        ui::TAction* action;
    } cases[] = {
        {form->ToolButton3, "새로 고침 (F5)", form->acToolRefresh},
        {form->ToolButton4, "파일 속성 (Enter)", form->acToolProperty},
        {form->ToolButton5, "프로세스 끝내기 (Del)", form->acToolKill},
        {form->ToolButton6, "도움말", form->acHelpHelp},
        {form->ToolButton7, "등록정보", form->acHelpAbout},
        {form->ToolButton2, "종료", form->acFileExit},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.button->toolTip().toStdString(), c.tooltip);
        EXPECT_EQ(c.button->defaultAction(), c.action);
        EXPECT_FALSE(c.button->icon().isNull());
        EXPECT_EQ(c.button->size(), QSize(23, 22));
    }
    for (auto* separator : {form->ToolButton10, form->ToolButton9, form->ToolButton8}) {
        EXPECT_EQ(separator->Style(), ui::TToolButton::tbsSeparator);
        EXPECT_EQ(separator->width(), 8);
    }
    QStringList menus;
    for (QAction* a : form->ActionMainMenuBar1->actions()) {
        QStringList items;
        for (QAction* item : a->menu()->actions())
            items << item->text();
        menus << a->text() + ": " + items.join(", ");
    }
    EXPECT_EQ(menus.join(" / ").toStdString(),
              "파일(&F): 종료(&X) / 도구(&T): 새로 고침(&R)\tF5, 파일 속성(&I)\tEnter, "
              "프로세스 끝내기(&T)\tDel / 도움말(&H): 도움말(&H), 등록 정보(&A)");
}

TEST_F(MainFormTest, LayoutKeepsEverythingButTheLowerPaneOnResize) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    EXPECT_EQ(form->size(), QSize(677, 454));
    QWidget* upper = form->ListView1->parentWidget();
    EXPECT_EQ(form->ActionMainMenuBar1->height(), 23);
    EXPECT_EQ(form->ToolBar1->height(), 24);
    EXPECT_EQ(upper->height(), 186);
    EXPECT_EQ(form->Splitter1->height(), 7);
    EXPECT_EQ(form->StatusBar1->height(), 19);
    EXPECT_EQ(form->Panel2->height(), 454 - 23 - 24 - 186 - 7 - 19);
    EXPECT_TRUE(form->StatusBar1->isSizeGripEnabled());
    const auto headers = [](ui::TListView* list) {
        std::vector<std::pair<std::string, int>> h;
        for (int i = 0; i < list->header()->count(); ++i)
            h.emplace_back(list->model()->headerData(i, Qt::Horizontal).toString().toStdString(),
                           list->header()->sectionSize(i));
        return h;
    };
    EXPECT_EQ(headers(form->ListView1),
              (std::vector<std::pair<std::string, int>>{{"이름", 120},
                                                        {"Process ID", 70},
                                                        {"Parent ID", 70},
                                                        {"Def. Heap", 70},
                                                        {"Thread", 50},
                                                        {"Priority", 50},
                                                        {"Usage", 50},
                                                        {"Path", 170}}));
    EXPECT_EQ(headers(form->ListView2), (std::vector<std::pair<std::string, int>>{{"이름", 120},
                                                                                  {"Module ID", 70},
                                                                                  {"G Usage", 70},
                                                                                  {"M Usage", 70},
                                                                                  {"Size", 100},
                                                                                  {"Path", 220}}));

    form->resize(800, 600);
    ProcessEvents();
    EXPECT_EQ(upper->height(), 186);
    EXPECT_EQ(form->ToolBar1->height(), 24);
    EXPECT_EQ(form->StatusBar1->height(), 19);
    EXPECT_EQ(form->Panel2->height(), 600 - 23 - 24 - 186 - 7 - 19);
    EXPECT_EQ(form->ListView1->width(), 800 - 2);

    // The splitter: 30 pixels or less collapses the upper pane; the lower pane
    // keeps at least 30.
    const int shared = upper->height() + form->Panel2->height();
    struct Drag {
        int wanted, expected;
    } drags[] = {
        {100, 100}, {31, 31}, {30, 0}, {5, 0}, {shared, shared - 30}, {shared - 30, shared - 30},
        {-20, 0}};
    for (const auto& d : drags) {
        form->Splitter1->MoveTo(d.wanted);
        ProcessEvents();
        EXPECT_EQ(upper->height(), d.expected) << "drag to " << d.wanted;
    }
    // A real drag with the mouse ends where the rule says.
    form->Splitter1->MoveTo(186);
    ProcessEvents();
    QTest::mousePress(form->Splitter1, Qt::LeftButton, {}, QPoint(10, 3));
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 3 - 170),
                     form->Splitter1->mapToGlobal(QPointF(10, 3 - 170)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->Splitter1, &move);
    QTest::mouseRelease(form->Splitter1, Qt::LeftButton, {}, QPoint(10, 3 - 170));
    ProcessEvents();
    EXPECT_EQ(upper->height(), 0);
}

// Dragging the bar with the mouse moves the border between the panes and
// nothing else: the window keeps its size, the lower pane keeps 30 pixels, the
// upper one collapses at 30 or less. The moves of a drag come faster than the
// layout follows them.
TEST_F(MainFormTest, SplitterDragNeverResizesTheWindow) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    QWidget* upper = form->ListView1->parentWidget();
    QWidget* lower = form->Panel2;
    ASSERT_EQ(form->size(), QSize(677, 454));
    const int shared = 186 + 195;
    struct Case {
        std::vector<int> moves; // offsets from the press, in order
        int upper;
    } cases[] = {
        {{300}, shared - 30}, {{50, 120, 190, 260}, shared - 30},
        {{400, 10}, 196},     {{-100}, 86},
        {{-155}, 31},         {{-156}, 0},
        {{-400}, 0},
    };
    for (const auto& c : cases) {
        form->Splitter1->MoveTo(186);
        ProcessEvents();
        ASSERT_EQ(upper->height(), 186);
        const QPoint press(10, 3);
        const QPointF global = form->Splitter1->mapToGlobal(QPointF(press));
        QTest::mousePress(form->Splitter1, Qt::LeftButton, {}, press);
        for (int offset : c.moves) {
            QMouseEvent move(QEvent::MouseMove, QPointF(press) + QPointF(0, offset),
                             global + QPointF(0, offset), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(form->Splitter1, &move);
        }
        QTest::mouseRelease(form->Splitter1, Qt::LeftButton, {}, press + QPoint(0, c.moves.back()));
        ProcessEvents();
        const std::string drag = "drag by " + std::to_string(c.moves.back());
        EXPECT_EQ(form->width(), 677) << drag;
        EXPECT_EQ(form->height(), 454) << drag;
        EXPECT_EQ(upper->height(), c.upper) << drag;
        EXPECT_EQ(lower->height(), shared - c.upper) << drag;
    }
    // The list below shrinks with its pane; the window can be made as low as
    // the lower pane's 30 pixels allow.
    form->Splitter1->MoveTo(186);
    ProcessEvents();
    form->resize(677, 100);
    ProcessEvents();
    EXPECT_EQ(form->height(), 23 + 24 + 186 + 7 + 30 + 19);
    EXPECT_EQ(lower->height(), 30);
    EXPECT_EQ(form->ListView2->height(), 30 - 2 - 13);
    EXPECT_EQ(upper->height(), 186);
}

// A refill starts at the top of the list, wherever the list was scrolled.
TEST_F(MainFormTest, RefreshShowsTheTopOfTheRefilledList) {
    for (int pid = 1000; pid < 1150; ++pid)
        proc.AddProcess({.pid = pid, .ppid = 1, .comm = "filler", .exe = "/bin/filler"});
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    QTest::keyClick(form->ListView1, Qt::Key_F5);
    ProcessEvents();
    QScrollBar* bar = form->ListView1->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    QTest::keyClick(form->ListView1, Qt::Key_F5);
    ProcessEvents();
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(form->ListView1->indexAt(QPoint(5, 5)).row(), 0);
}

// Centring places the outer corner so that the window with its frame sits in
// the middle of the screen's free area.
TEST(CentredFramePosition, TheWholeWindowSitsInTheMiddle) {
    struct Case {
        ui::ScreenRect area;
        int width, height;
        ui::FrameMargins frame;
        ui::ScreenPoint at;
    } cases[] = {
        {{0, 0, 1024, 768}, 677, 454, {0, 0, 0, 0}, {173, 157}},
        {{0, 0, 1024, 768}, 677, 454, {1, 24, 1, 4}, {172, 143}},
        {{0, 24, 1024, 744}, 677, 454, {1, 24, 1, 4}, {172, 155}},     // a panel at the top
        {{1024, 0, 1280, 1024}, 364, 286, {4, 30, 4, 4}, {1478, 352}}, // the second screen
    };
    for (const auto& c : cases) {
        const ui::ScreenPoint at = ui::CentredFramePosition(c.area, c.width, c.height, c.frame);
        EXPECT_EQ(at, c.at) << at.x << "," << at.y;
    }
}

// On the offscreen platform the frame is known from the start: the window,
// frame included, has as much room on its left as on its right, and above as
// below. (Under X11 the frame comes later: tests/e2e/centre.sh.)
TEST_F(MainFormTest, ShownCentredFrameIncluded) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    ProcessEvents();
    const QRect area = form->screen()->availableGeometry();
    const QRect outer = form->frameGeometry();
    ASSERT_NE(outer, form->geometry()) << "the platform gives no frame";
    EXPECT_LE(std::abs((outer.left() - area.left()) - (area.right() - outer.right())), 1);
    EXPECT_LE(std::abs((outer.top() - area.top()) - (area.bottom() - outer.bottom())), 1);
}

TEST_F(MainFormTest, HelpOpensTheConfiguredAddressOnly) {
    UrlCatcher catcher;
    form->ToolButton6->click();
    ASSERT_EQ(catcher.opened.size(), 1u);
    EXPECT_EQ(catcher.opened[0].toString().toStdString(),
              std::string("http://") + settings::kHelpHost + "/helper.asp?program=drovikdllinfo");
    // The shell is told the form's native window, not the form object.
    EXPECT_EQ(catcher.owners,
              std::vector<platform::HWND>{reinterpret_cast<platform::HWND>(form->winId())});
    EXPECT_EQ(form->Label1->Caption(), " 실행중인 프로세서 : 3") << "nothing else happens";
}

TEST_F(MainFormTest, ExitClosesTheWindow) {
    form->show();
    bool closed = false;
    QObject::connect(form, &ui::TForm::Closed, [&] { closed = true; });
    form->acFileExit->trigger();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(form->isVisible());
}

TEST(DefaultErrorBox, FullStopRule) {
    struct Case {
        const char* message;
        const char* shown;
    } cases[] = {{"Access violation", "Access violation."},
                 {"Done.", "Done."},
                 {"Stop!", "Stop!"}, // "!" is below "."
                 {"value 5", "value 5."},
                 {"", ""},
                 {"끝", "끝."}}; // bytes of non-ASCII text are above "."
    for (const auto& c : cases)
        EXPECT_EQ(ui::TApplication::ExceptionText(c.message).toStdString(), c.shown);
}

TEST_F(MainFormTest, AnErrorInAHandlerShowsTheErrorBoxAndTheProgramGoesOn) {
    form->acToolRefresh->OnExecute = [](ui::TObject*) {
        throw std::runtime_error("'$zz' is not a valid integer value");
    };
    std::vector<Box> seen;
    AnswerBox(seen, "OK");
    form->acToolRefresh->trigger();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title.toStdString(), "Drovik DLL Info");
    EXPECT_EQ(seen[0].text.toStdString(), "'$zz' is not a valid integer value.");
    // Still running: the other actions work.
    form->acToolRefresh->OnExecute = [this](ui::TObject* s) { form->acToolRefreshExecute(s); };
    form->acToolRefresh->trigger();
    EXPECT_EQ(form->ListView1->Items()->Count(), 3);
}

} // namespace

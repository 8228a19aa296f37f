// What only the Qt side of the main window does: its icon through Qt's ico
// plugin, the QMenuBar's menus and access keys, the widgets that show the
// actions and columns, the list's scroll position and the window frame.

#include "../form_support.h"

#include "platform/ui/qt/backend.h"
#include "support/fake_proc.h"
#include "sysinfo/procroot.h"

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTreeView>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace formtest;
using testsupport::FakeProc;

namespace {

class MainFormQtTest : public MainFormFixture {
protected:
    void SetUp() override {
        proc.AddProcess({.pid = 1, .ppid = 0, .comm = "init", .exe = "/sbin/init"});
        proc.AddProcess(
            {.pid = 0x1A4, .ppid = 1, .comm = "svc daemon", .exe = "/opt/my apps/svc daemon"});
        proc.AddProcess({.pid = 77, .ppid = 2, .comm = "kworker/0:1"});
        sysinfo::SetProcRoot(proc.Root());
        StartMainForm(false);
    }

    QWidget* Window() const { return ui::qt::WidgetOf(form); }
    QMenuBar* MenuBar() const {
        return ui::qt::WidgetOf(form->ActionMainMenuBar1)->findChild<QMenuBar*>();
    }
    QWidget* List(ui::TListView* list) const { return ui::qt::WidgetOf(list); }

    // Menus and their access keys need the window to have the keyboard.
    void ShowActive() {
        ShowAndWait(form);
        Window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
    }

    QMenu* Menu(const char* title) const {
        for (QAction* a : MenuBar()->actions())
            if (a->text() == QString::fromUtf8(title))
                return a->menu();
        return nullptr;
    }

    FakeProc proc;
};

// The icon comes from the same .ico file as the program file's icon on
// Windows; Qt reads it through its ico plugin, which must be there.
TEST_F(MainFormQtTest, WindowIconHasTheSmallAndLargeSizes) {
    const QIcon icon = Window()->windowIcon();
    ASSERT_FALSE(icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    for (int side : {16, 32}) {
        SCOPED_TRACE(side);
        EXPECT_TRUE(sizes.contains(QSize(side, side)));
        EXPECT_EQ(icon.pixmap(side, side).size(), QSize(side, side));
    }
}

TEST_F(MainFormQtTest, RefreshFromTheMenuRereadsTheList) {
    ShowAndWait(form);
    QMenu* toolMenu = Menu("도구(&T)");
    ASSERT_NE(toolMenu, nullptr);
    ASSERT_EQ(toolMenu->actions().size(), 3);
    EXPECT_EQ(toolMenu->actions()[0]->text(), QString::fromUtf8("새로 고침(&R)\tF5"));
    proc.AddProcess({.pid = 501, .ppid = 1, .comm = "late", .exe = "/bin/late"});
    toolMenu->actions()[0]->trigger();
    EXPECT_EQ(form->ListView1->Items()->Count(), 4);
    EXPECT_EQ(form->Label1->Caption(), " 실행중인 프로세서 : 4");
}

// Keys as a user gives them: every menu opens on its access key and every item
// runs on its letter inside its menu. The toolbar buttons show no captions and
// take no access key, so no letter is shared between a button and a menu.
TEST_F(MainFormQtTest, AccessKeysOpenTheMenusAndRunTheirItems) {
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
        form->ListView1->SetFocus();
        QTest::keyClick(List(form->ListView1), c.menuKey, Qt::AltModifier);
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
TEST_F(MainFormQtTest, MenuBarKeepsItsKeysFromTheWindowShortcuts) {
    ShowActive();
    int property = 0, refresh = 0;
    form->acToolProperty->OnExecute = [&](ui::TObject*) { ++property; };
    form->acToolRefresh->OnExecute = [&](ui::TObject*) { ++refresh; };
    QWidget* list = List(form->ListView1);
    QMenuBar* bar = MenuBar();
    form->ListView1->SetFocus();
    // Alt pressed and released alone gives the menu bar the keyboard.
    QTest::keyPress(list, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(list, Qt::Key_Alt, Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), bar);
    QTest::keyClick(bar, Qt::Key_Right);
    QTest::keyClick(bar, Qt::Key_Return);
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
    QTest::keyPress(list, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(list, Qt::Key_Alt, Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), bar);
    QTest::keyClick(bar, Qt::Key_F5);
    QTest::keyClick(bar, Qt::Key_Escape);
    EXPECT_EQ(refresh, 0) << "no shortcut while the menu bar has the keyboard";
    ASSERT_NE(QApplication::focusWidget(), bar);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    EXPECT_EQ(property, 2);
    EXPECT_EQ(refresh, 1);
}

// The widgets show what the components hold: the menus' entries, the buttons'
// tooltips, pictures and sizes, the columns, the status bar's sizing grip.
TEST_F(MainFormQtTest, WidgetsShowTheActionsAndColumns) {
    ShowAndWait(form);
    QStringList menus;
    for (QAction* a : MenuBar()->actions()) {
        QStringList items;
        for (QAction* item : a->menu()->actions())
            items << item->text();
        menus << a->text() + ": " + items.join(", ");
    }
    EXPECT_EQ(menus.join(" / ").toStdString(),
              "파일(&F): 종료(&X) / 도구(&T): 새로 고침(&R)\tF5, 파일 속성(&I)\tEnter, "
              "프로세스 끝내기(&T)\tDel / 도움말(&H): 도움말(&H), 등록 정보(&A)");
    // The toolbar's buttons have no widgets: assistive technology finds them
    // as the toolbar window's buttons, named by their actions' captions
    // without the access keys' marks.
    QAccessibleInterface* bar =
        QAccessible::queryAccessibleInterface(ui::qt::WidgetOf(form->ToolBar1));
    ASSERT_NE(bar, nullptr);
    QStringList buttons, others;
    for (int i = 0; i < bar->childCount(); ++i) {
        QAccessibleInterface* child = bar->child(i);
        ASSERT_NE(child, nullptr);
        (child->role() == QAccessible::Button ? buttons : others) << child->text(QAccessible::Name);
    }
    EXPECT_EQ(buttons.join(", ").toStdString(),
              "새로 고침(R), 파일 속성(I), 프로세스 끝내기(T), 도움말(H), 등록 정보(A), 종료(X)");
    EXPECT_EQ(others.join(", ").toStdString(), ", , ") << "the three separators, unnamed";

    for (ui::TListView* list : {form->ListView1, form->ListView2}) {
        auto* view = qobject_cast<QTreeView*>(List(list));
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->header()->count(), static_cast<int>(list->Columns().size()));
        for (const ui::TListColumn& column : list->Columns()) {
            EXPECT_EQ(view->model()->headerData(column.Index, Qt::Horizontal).toString(),
                      QString::fromStdString(column.Caption));
            EXPECT_EQ(view->header()->sectionSize(column.Index), column.Width);
        }
    }
    auto* status = qobject_cast<QStatusBar*>(ui::qt::WidgetOf(form->StatusBar1));
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->isSizeGripEnabled());
    // The widgets sit where the layout put the components.
    EXPECT_EQ(Window()->size(), QSize(form->ClientWidth(), form->ClientHeight()));
    EXPECT_EQ(ui::qt::WidgetOf(form->Panel2)->geometry(),
              QRect(form->Panel2->Left(), form->Panel2->Top(), form->Panel2->Width(),
                    form->Panel2->Height()));
}

// A refill starts at the top of the list, wherever the list was scrolled.
TEST_F(MainFormQtTest, RefreshShowsTheTopOfTheRefilledList) {
    for (int pid = 1000; pid < 1150; ++pid)
        proc.AddProcess({.pid = pid, .ppid = 1, .comm = "filler", .exe = "/bin/filler"});
    ShowAndWait(form);
    KeyClick(form->ListView1, kF5);
    ProcessEvents();
    auto* view = qobject_cast<QTreeView*>(List(form->ListView1));
    ASSERT_NE(view, nullptr);
    QScrollBar* bar = view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    KeyClick(form->ListView1, kF5);
    ProcessEvents();
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(view->indexAt(QPoint(5, 5)).row(), 0);
}

// On the offscreen platform the frame is known from the start: the window,
// frame included, has as much room on its left as on its right, and above as
// below. (Under X11 the frame comes later: tests/e2e/centre.sh.)
TEST_F(MainFormQtTest, ShownCentredFrameIncluded) {
    ShowAndWait(form);
    ProcessEvents();
    QWidget* window = Window();
    const QRect area = window->screen()->availableGeometry();
    const QRect outer = window->frameGeometry();
    ASSERT_NE(outer, window->geometry()) << "the platform gives no frame";
    EXPECT_LE(std::abs((outer.left() - area.left()) - (area.right() - outer.right())), 1);
    EXPECT_LE(std::abs((outer.top() - area.top()) - (area.bottom() - outer.bottom())), 1);
}

} // namespace

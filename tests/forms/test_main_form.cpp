// The main window driven as a user drives it: start-up, the process list, the
// actions and their shortcuts, the layout rules and the default error box.

#include "form_support.h"

#include "platform/ui/dialogs.h"
#include "platform/ui/rules.h"
#include "settings.h"
#include "support/fake_proc.h"
#ifndef _WIN32
#include "sysinfo/procroot.h"
#endif

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace formtest;
using testsupport::FakeProc;
using testsupport::FakeProcess;
using testsupport::NativePath;

namespace {

// The room the menu bar takes at the top of the client area: none on Win32,
// where the bar is the window's own menu, in the frame, and the client area
// is what the layout's 454 pixels give below it.
#ifdef _WIN32
constexpr int kMenuRoom = 0;
#else
constexpr int kMenuRoom = 23;
#endif
constexpr int kClientHeight = 454 - 23 + kMenuRoom;

// A process without a file of its own: on Linux a kernel thread, named by its
// comm; on Windows the system's process, named by the system.
#ifdef _WIN32
const std::string kNoFileName = "System";
#else
const std::string kNoFileName = "kworker/0:1";
#endif

class MainFormTest : public MainFormFixture {
protected:
    void SetUp() override {
        proc.AddProcess({.pid = 1,
                         .ppid = 0,
                         .comm = "init",
                         .threads = 1,
                         .priority = 20,
                         .exe = NativePath("/sbin/init")});
        proc.AddProcess({.pid = 0x1A4,
                         .ppid = 1,
                         .comm = "svc daemon",
                         .threads = 1234,
                         .priority = -1,
                         .exe = NativePath("/opt/my apps/svc daemon")});
        proc.AddProcess({.pid = 77, .ppid = 2, .comm = kNoFileName, .threads = 1, .priority = 8});
        proc.Use();
        StartMainForm(false);
    }

    // The middle of a toolbar button, where a user clicks it.
    static void ClickButton(ui::TToolButton* button) {
        MouseClick(button, button->Width() / 2, button->Height() / 2);
    }

    FakeProc proc;
};

TEST_F(MainFormTest, StartsWithTheProcessListAndAnEmptyModuleList) {
    EXPECT_EQ(form->Caption(), "Drovik DLL Info");
    EXPECT_EQ(form->Label1->Caption(), " 실행중인 프로세서 : 3");
    EXPECT_EQ(form->Label2->Caption(), " 프로세서가 사용중인 모듈 : 0");
    EXPECT_EQ(form->ListView2->Items()->Count(), 0);
    EXPECT_EQ(form->ListView1->SelCount(), 0);
    EXPECT_EQ(form->ListView1->Selected(), nullptr);
    // Rows in snapshot order: caption, ID cells, thread count, signed priority,
    // usage and the folder part of the path.
    EXPECT_EQ(Rows(form->ListView1),
              (std::vector<std::string>{
                  "init|00000001|00000000|00000000|1|20|0|" + NativePath("/sbin/"),
                  kNoFileName + "|0000004D|00000002|00000000|1|8|0|",
                  "svc daemon|000001A4|00000001|00000000|1234|-1|0|" + NativePath("/opt/my apps/"),
              }));
}

#ifndef _WIN32 // /proc is Linux's
TEST_F(MainFormTest, MissingProcIsAnEmptyList) {
    sysinfo::SetProcRoot(proc.Root() + "/no-such-folder");
    form->acToolRefresh->Execute();
    EXPECT_EQ(form->ListView1->Items()->Count(), 0);
    EXPECT_EQ(form->Label1->Caption(), " 실행중인 프로세서 : 0");
}
#endif

// The menu's way is in the Qt-only tests: the menus are the toolkit's.
TEST_F(MainFormTest, RefreshFromKeyAndToolbarRereadsTheList) {
    ShowAndWait(form);
    EXPECT_EQ(form->acToolRefresh->MenuText(), "새로 고침(&R)\tF5");
    const std::vector<std::function<void()>> ways = {
        [&] { KeyClick(form->ListView1, kF5); },
        [&] { ClickButton(form->ToolButton3); },
    };
    int pid = 500;
    for (const auto& refresh : ways) {
        proc.AddProcess({.pid = ++pid, .ppid = 1, .comm = "late", .exe = NativePath("/bin/late")});
        refresh();
        EXPECT_EQ(form->Label1->Caption(),
                  " 실행중인 프로세서 : " + std::to_string(form->ListView1->Items()->Count()));
        EXPECT_EQ(form->ListView1->Items()->Count(), 3 + (pid - 500));
    }
}

// F5, Enter and Delete belong to the window: they run their actions whichever
// list has the focus, also while a name is being edited, and no list sees them.
TEST_F(MainFormTest, ShortcutsActInEitherListAndDuringAnInPlaceEdit) {
    ShowAndWait(form);
    int refresh = 0, property = 0, kill = 0;
    form->acToolRefresh->OnExecute = [&](ui::TObject*) { ++refresh; };
    form->acToolProperty->OnExecute = [&](ui::TObject*) { ++property; };
    form->acToolKill->OnExecute = [&](ui::TObject*) { ++kill; };

    for (ui::TListView* target : {form->ListView1, form->ListView2}) {
        KeyClick(target, kF5);
        KeyClick(target, kReturn);
        KeyClick(target, kReturn, kKeypadMod);
        KeyClick(target, kDelete);
    }
    EXPECT_EQ(refresh, 2);
    EXPECT_EQ(property, 4);
    EXPECT_EQ(kill, 2);

    ui::TListItem* item = form->ListView1->Items()->Item(0);
    form->ListView1->EditCaption(item);
    ASSERT_TRUE(Editing(form->ListView1));
    // The editor starts with the caption selected: typing replaces it.
    TypeText("renamed");
    KeyClickFocused(kHome);
    KeyClickFocused(kDelete);
    KeyClickFocused(kF5);
    KeyClickFocused(kReturn);
    EXPECT_EQ(EditorText(form->ListView1), "renamed") << "the editor must not see Delete";
    EXPECT_EQ(refresh, 3);
    EXPECT_EQ(property, 5);
    EXPECT_EQ(kill, 3);
    // Modified keys are not the shortcuts.
    KeyClick(form->ListView1, kF5, kCtrlMod);
    EXPECT_EQ(refresh, 3);
}

TEST_F(MainFormTest, InPlaceEditReplacesTheCaption) {
    ShowAndWait(form);
    ui::TListItem* item = form->ListView1->Items()->Item(2);
    form->ListView1->EditCaption(item);
    ASSERT_TRUE(Editing(form->ListView1));
    TypeText("새 이름");
    form->ListView1->SetFocus(); // leaving the editor commits it
    ProcessEvents();
    EXPECT_FALSE(Editing(form->ListView1));
    EXPECT_EQ(item->Caption(), "새 이름");
    EXPECT_EQ(item->SubItems()[0], "000001A4") << "only the caption is edited";
}

TEST_F(MainFormTest, ToolbarButtonsShowTheirActions) {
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
        SCOPED_TRACE(c.tooltip);
        EXPECT_EQ(c.button->Action(), c.action);
        EXPECT_EQ(c.action->ToolTip(), c.tooltip);
        EXPECT_NE(c.action->Picture(), nullptr);
        EXPECT_EQ(c.button->Style(), ui::TToolButton::tbsButton);
        EXPECT_EQ(c.button->Width(), 23);
        EXPECT_EQ(c.button->Height(), 22);
    }
    for (auto* separator : {form->ToolButton10, form->ToolButton9, form->ToolButton8}) {
        EXPECT_EQ(separator->Style(), ui::TToolButton::tbsSeparator);
        EXPECT_EQ(separator->Width(), 8);
    }
    struct Item {
        ui::TAction* action;
        const char* menu;
        const char* text;
    } items[] = {
        {form->acFileExit, "파일(&F)", "종료(&X)"},
        {form->acToolRefresh, "도구(&T)", "새로 고침(&R)\tF5"},
        {form->acToolProperty, "도구(&T)", "파일 속성(&I)\tEnter"},
        {form->acToolKill, "도구(&T)", "프로세스 끝내기(&T)\tDel"},
        {form->acHelpHelp, "도움말(&H)", "도움말(&H)"},
        {form->acHelpAbout, "도움말(&H)", "등록 정보(&A)"},
    };
    for (const auto& i : items) {
        EXPECT_EQ(i.action->Category, i.menu);
        EXPECT_EQ(i.action->MenuText(), i.text);
    }
}

// Every pane, list and caption where the layout puts it and as large: the
// layout's rows from the top, below the menu bar, whether the bar is in the
// client area or in the frame; panels inset their children by their bevel.
TEST_F(MainFormTest, PanesHaveTheLayoutsPlacesAndSizes) {
    ShowAndWait(form);
    EXPECT_EQ(form->ClientWidth(), 677);
    EXPECT_EQ(form->ClientHeight(), kClientHeight);
    EXPECT_EQ(form->ActionMainMenuBar1->Height(), 23);
    const int top = kMenuRoom; // the layout's row 23, in the client area
    struct Case {
        const char* name;
        ui::TControl* control;
        int left, top, width, height; // in the parent's client area
    } cases[] = {
        {"ToolBar1", form->ToolBar1, 0, top, 677, 24},
        {"upper pane", form->ListView1->Parent(), 0, top + 24, 677, 186},
        {"Label1", form->Label1, 1, 1, 675, 13},
        {"ListView1", form->ListView1, 1, 14, 675, 186 - 2 - 13},
        {"Splitter1", form->Splitter1, 0, top + 210, 677, 7},
        {"Panel2", form->Panel2, 0, top + 217, 677, 195},
        {"Label2", form->Label2, 1, 1, 675, 13},
        {"ListView2", form->ListView2, 1, 14, 675, 195 - 2 - 13},
        {"StatusBar1", form->StatusBar1, 0, top + 412, 677, 19},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.control->Left(), c.left);
        EXPECT_EQ(c.control->Top(), c.top);
        EXPECT_EQ(c.control->Width(), c.width);
        EXPECT_EQ(c.control->Height(), c.height);
    }
}

TEST_F(MainFormTest, LayoutKeepsEverythingButTheLowerPaneOnResize) {
    ShowAndWait(form);
    ui::TControl* upper = form->ListView1->Parent();
    const auto headers = [](ui::TListView* list) {
        std::vector<std::pair<std::string, int>> h;
        for (const ui::TListColumn& column : list->Columns())
            h.emplace_back(column.Caption, column.Width);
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

    ResizeWindow(form, 800, 600);
    EXPECT_EQ(form->ClientHeight(), 600);
    EXPECT_EQ(upper->Height(), 186);
    EXPECT_EQ(form->ToolBar1->Height(), 24);
    EXPECT_EQ(form->StatusBar1->Height(), 19);
    EXPECT_EQ(form->StatusBar1->Top(), 600 - 19);
    EXPECT_EQ(form->Panel2->Height(), 600 - kMenuRoom - 24 - 186 - 7 - 19);
    EXPECT_EQ(form->ListView1->Width(), 800 - 2);

    // The splitter: 30 pixels or less collapses the upper pane; the lower pane
    // keeps at least 30.
    const int shared = upper->Height() + form->Panel2->Height();
    struct Drag {
        int wanted, expected;
    } drags[] = {
        {100, 100}, {31, 31}, {30, 0}, {5, 0}, {shared, shared - 30}, {shared - 30, shared - 30},
        {-20, 0}};
    for (const auto& d : drags) {
        form->Splitter1->MoveTo(d.wanted);
        ProcessEvents();
        EXPECT_EQ(upper->Height(), d.expected) << "drag to " << d.wanted;
        EXPECT_EQ(form->Splitter1->Top(), kMenuRoom + 24 + d.expected) << "drag to " << d.wanted;
    }
    // A real drag with the mouse ends where the rule says.
    form->Splitter1->MoveTo(186);
    ProcessEvents();
    MousePress(form->Splitter1, 10, 3);
    MouseMove(form->Splitter1, 10, 3 - 170, true);
    MouseRelease(form->Splitter1, 10, 3 - 170);
    ProcessEvents();
    EXPECT_EQ(upper->Height(), 0);
}

// Dragging the bar with the mouse moves the border between the panes and
// nothing else: the window keeps its size, the lower pane keeps 30 pixels, the
// upper one collapses at 30 or less. The moves of a drag come faster than the
// layout follows them.
TEST_F(MainFormTest, SplitterDragNeverResizesTheWindow) {
    ShowAndWait(form);
    ui::TControl* upper = form->ListView1->Parent();
    ui::TControl* lower = form->Panel2;
    ASSERT_EQ(form->ClientWidth(), 677);
    ASSERT_EQ(form->ClientHeight(), kClientHeight);
    const int shared = kClientHeight - kMenuRoom - 24 - 7 - 19;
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
        ASSERT_EQ(upper->Height(), 186);
        // The offsets are from where the button went down, wherever the bar
        // has moved to since: the bar's own coordinates move with it.
        const int pressY = 3, barTop = form->Splitter1->Top();
        MousePress(form->Splitter1, 10, pressY);
        for (int offset : c.moves)
            MouseMove(form->Splitter1, 10, barTop + pressY + offset - form->Splitter1->Top(), true);
        MouseRelease(form->Splitter1, 10,
                     barTop + pressY + c.moves.back() - form->Splitter1->Top());
        ProcessEvents();
        const std::string drag = "drag by " + std::to_string(c.moves.back());
        EXPECT_EQ(form->ClientWidth(), 677) << drag;
        EXPECT_EQ(form->ClientHeight(), kClientHeight) << drag;
        EXPECT_EQ(upper->Height(), c.upper) << drag;
        EXPECT_EQ(lower->Height(), shared - c.upper) << drag;
    }
    // The list below shrinks with its pane; the window can be made as low as
    // the lower pane's 30 pixels allow.
    form->Splitter1->MoveTo(186);
    ProcessEvents();
    ResizeWindow(form, 677, 100);
    EXPECT_EQ(form->ClientHeight(), kMenuRoom + 24 + 186 + 7 + 30 + 19);
    EXPECT_EQ(lower->Height(), 30);
    EXPECT_EQ(form->ListView2->Height(), 30 - 2 - 13);
    EXPECT_EQ(upper->Height(), 186);
    EXPECT_EQ(form->StatusBar1->Top(), kMenuRoom + 24 + 186 + 7 + 30);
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

// Where the help installed with the program is, from the program's folder,
// and what Help hands the shell: the site's page when a host is configured,
// else that file as the system's shell takes a local document.
TEST(HelpRules, TheInstalledPageAndTheAddressHelpOpens) {
    struct Case {
        const char* folder;
        const char* page;
    };
#ifdef _WIN32
    const Case cases[] = {
        {"C:\\Program Files\\Drovik DLL Info",
         "C:\\Program Files\\Drovik DLL Info\\DrovikDLLInfo.html"},
        {"D:\\도구", "D:\\도구\\DrovikDLLInfo.html"},
        {"", ""}, // the program's folder is not known
    };
#else
    const Case cases[] = {
        {"/usr/bin", "/usr/share/doc/drovik-dll-info/DrovikDLLInfo.html"},
        {"/home/a b/.local/bin", "/home/a b/.local/share/doc/drovik-dll-info/DrovikDLLInfo.html"},
        {"/bin", "/share/doc/drovik-dll-info/DrovikDLLInfo.html"},
        {"", ""},
    };
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(TMainForm::InstalledHelpFile(c.folder), c.page);
    }

    EXPECT_EQ(TMainForm::HelpAddress("help.example.org", "ignored.html"),
              "http://help.example.org/helper.asp?program=drovikdllinfo");
#ifdef _WIN32
    EXPECT_EQ(TMainForm::HelpAddress("", "C:\\문서 폴더\\DrovikDLLInfo.html"),
              "C:\\문서 폴더\\DrovikDLLInfo.html");
#else
    // Blanks and Korean letters percent-encoded, as a URL has them.
    EXPECT_EQ(TMainForm::HelpAddress("", "/home/a b/문서/DrovikDLLInfo.html"),
              "file:///home/a%20b/%EB%AC%B8%EC%84%9C/DrovikDLLInfo.html");
#endif
}

// Help opens the configured site's page, or without one the page installed
// with the program; where that page is missing, a message says so and nothing
// is opened.
TEST_F(MainFormTest, HelpOpensTheSitesPageOrTheInstalledOne) {
    ShowAndWait(form);
    UrlCatcher catcher;
    const std::string host = settings::kHelpHost;
    if (!host.empty()) {
        ClickButton(form->ToolButton6);
        EXPECT_EQ(catcher.opened,
                  std::vector<std::string>{"http://" + host + "/helper.asp?program=drovikdllinfo"});
    } else {
        // Beside the test program, or in ../share/doc/... from it: only this
        // test writes a page there.
        const std::string page = TMainForm::InstalledHelpFile(platform::ProgramFolder());
        ASSERT_FALSE(page.empty()) << "the test program's folder is not known";
        const std::filesystem::path file(std::u8string(page.begin(), page.end()));
        std::error_code ignored;
        std::filesystem::remove(file, ignored);

        std::vector<Box> seen;
        AnswerBox(seen, "OK");
        ClickButton(form->ToolButton6);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].title, "Information");
        EXPECT_EQ(seen[0].text, "도움말 파일을 찾을 수 없습니다: " + page);
        EXPECT_TRUE(catcher.opened.empty()) << catcher.opened[0];

        std::filesystem::create_directories(file.parent_path());
        struct Remove {
            std::filesystem::path file;
            ~Remove() {
                std::error_code ignored;
                std::filesystem::remove(file, ignored);
            }
        } remove{file};
        std::ofstream(file) << "<!DOCTYPE html><title>help</title>\n";
        ClickButton(form->ToolButton6);
        ASSERT_EQ(catcher.opened.size(), 1u);
#ifdef _WIN32
        EXPECT_EQ(catcher.opened[0], page);
#else
        EXPECT_EQ(catcher.opened[0], platform::LocalDocument(page));
        EXPECT_EQ(catcher.opened[0].rfind("file:///", 0), 0u) << catcher.opened[0];
        // The desktop got the file's URL (here the tests' handler, not a browser).
        ASSERT_EQ(catcher.desktop.size(), 1u);
        EXPECT_EQ(catcher.desktop[0].rfind("file:///", 0), 0u) << catcher.desktop[0];
#endif
    }
    // The shell is told the form's native window, not the form object.
    EXPECT_EQ(catcher.owners, std::vector<platform::HWND>{form->Handle()});
    EXPECT_NE(form->Handle(), nullptr);
    EXPECT_EQ(form->Label1->Caption(), " 실행중인 프로세서 : 3") << "nothing else happens";
}

TEST_F(MainFormTest, ExitClosesTheWindow) {
    ShowAndWait(form);
    bool closed = false;
    const ui::TNotifyEvent quit = form->OnClosed;
    form->OnClosed = [&](ui::TObject* sender) {
        closed = true;
        if (quit)
            quit(sender);
    };
    ClickButton(form->ToolButton2);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(IsShown(form));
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
        EXPECT_EQ(ui::ExceptionText(c.message), c.shown);
}

TEST_F(MainFormTest, AnErrorInAHandlerShowsTheErrorBoxAndTheProgramGoesOn) {
    ShowAndWait(form);
    form->acToolRefresh->OnExecute = [](ui::TObject*) {
        throw std::runtime_error("'$zz' is not a valid integer value");
    };
    std::vector<Box> seen;
    AnswerBox(seen, "OK");
    KeyClick(form->ListView1, kF5);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "Drovik DLL Info");
    EXPECT_EQ(seen[0].text, "'$zz' is not a valid integer value.");
    // Still running: the other actions work.
    form->acToolRefresh->OnExecute = [this](ui::TObject* s) { form->acToolRefreshExecute(s); };
    proc.AddProcess({.pid = 600, .ppid = 1, .comm = "late", .exe = NativePath("/bin/late")});
    KeyClick(form->ListView1, kF5);
    EXPECT_EQ(form->ListView1->Items()->Count(), 4);
}

} // namespace

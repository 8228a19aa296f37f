// The module list of the selected process, and sorting both lists by column.

#include "form_support.h"

#include "support/fake_proc.h"
#ifdef _WIN32
#include <process.h>
#else
#include "sysinfo/procroot.h"
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <gtest/gtest.h>
#include <utility>

using namespace formtest;
using testsupport::FakeModule;
using testsupport::FakeProc;
using testsupport::NativePath;

struct MainFormInspector {
    // FProcessSortDir, FModuleSortDir, FProcessSortColumn, FModuleSortColumn
    static std::array<int, 4> SortState(const TMainForm* f) {
        return {f->FProcessSortDir, f->FModuleSortDir, f->FProcessSortColumn, f->FModuleSortColumn};
    }
};

namespace {

std::string Map(std::uint64_t start, std::uint64_t end, const char* perms, std::uint64_t inode,
                const char* path) {
    return FakeProc::MapsLine(start, end, perms, "08:01", inode, path);
}

class ModuleListTest : public MainFormFixture {
protected:
    void SetUp() override {
        // The maps lines that are no modules of their own (a second mapping
        // of the executable, a data file, the vdso) are Linux's alone.
        proc.AddProcess(
            {.pid = 10,
             .ppid = 1,
             .comm = "alpha",
             .threads = 9,
             .exe = NativePath("/usr/bin/alpha"),
             .maps = Map(0x400000, 0x401000, "r--p", 100, "/usr/bin/alpha") +
                     Map(0x7f0000100000, 0x7f0000101000, "rw-p", 300, "/data/only-data") +
                     Map(0x7ffff000, 0x7ffff800, "r-xp", 0, "[vdso]"),
             .modules = {{NativePath("/usr/bin/alpha"), 0x401000, 0x2000, 100},
                         {NativePath("/lib/libc.so.6"), 0x7f0000000000, 0x2400, 200}}});
        proc.AddProcess({.pid = 20,
                         .ppid = 1,
                         .comm = "beta",
                         .threads = 10,
                         .exe = NativePath("/usr/bin/beta"),
                         .modules = {{NativePath("/usr/bin/beta"), 0x500000, 0x2000, 101},
                                     {NativePath("/lib/libc.so.6"), 0x7f0000000000, 0x3000, 200},
                                     {NativePath("/lib/libm.so.6"), 0x7f0000200000, 0x1000, 201}}});
        proc.Use();
        StartMainForm(false);
        ListView1 = form->ListView1;
        ListView2 = form->ListView2;
        // Record every select event, then let the form handle it.
        auto handler = ListView1->OnSelectItem;
        ListView1->OnSelectItem = [this, handler](ui::TObject* s, ui::TListItem* item, bool on) {
            events.push_back(item->Caption() + (on ? "+" : "-"));
            handler(s, item, on);
            if (afterSelectItem)
                std::exchange(afterSelectItem, nullptr)();
        };
    }
    ui::TListItem* Row(const std::string& caption) {
        for (int i = 0; i < ListView1->Items()->Count(); ++i)
            if (ListView1->Items()->Item(i)->Caption() == caption)
                return ListView1->Items()->Item(i);
        ADD_FAILURE() << "no row " << caption;
        return nullptr;
    }

    FakeProc proc;
    ui::TListView* ListView1 = nullptr;
    ui::TListView* ListView2 = nullptr;
    std::vector<std::string> events;
    std::function<void()> afterSelectItem; // runs once, after the next event's fill
};

// How maps lines become modules, and the usage counts, are Linux's rules.
#ifndef _WIN32
TEST_F(ModuleListTest, SelectingAProcessListsItsModules) {
    ListView1->SetSelected(Row("alpha"));
    EXPECT_EQ(events, (std::vector<std::string>{"alpha+"}));
    // The executable first, then by address; data-only files and pseudo
    // mappings are no modules. Counts grouped, the size the span of all maps.
    EXPECT_EQ(Rows(ListView2), (std::vector<std::string>{
                                   "alpha|00000064|1|2|12,288|/usr/bin/",
                                   "libc.so.6|000000C8|2|1|9,216|/lib/",
                               }));
    EXPECT_EQ(form->Label2->Caption(), " 프로세서가 사용중인 모듈 : 2");
}

#endif

TEST_F(ModuleListTest, MovingTheSelectionFillsTwiceAndEndsWithTheNewProcess) {
    ListView1->SetSelected(Row("alpha"));
    events.clear();
    ListView1->SetSelected(Row("beta"));
    EXPECT_EQ(events, (std::vector<std::string>{"alpha-", "beta+"}));
    EXPECT_EQ(Column(ListView2, 0), (std::vector<std::string>{"beta", "libc.so.6", "libm.so.6"}));
    EXPECT_EQ(form->Label2->Caption(), " 프로세서가 사용중인 모듈 : 3");
}

#ifndef _WIN32 // the usage counts and the record length of Linux paths
// G Usage counts every process's maps. One selection move fills the list twice;
// both fills share one count, and the next user action counts again.
TEST_F(ModuleListTest, OneSelectionMoveCountsTheUsersOnce) {
    ListView1->SetSelected(Row("alpha"));
    LetTheApplicationIdle();
    events.clear();
    // Between the two fills another process starts that maps libc too.
    afterSelectItem = [this] {
        proc.AddProcess(
            {.pid = 30,
             .comm = "gamma",
             .maps = Map(0x7f0000000000, 0x7f0000001000, "r-xp", 200, "/lib/libc.so.6")});
    };
    ListView1->SetSelected(Row("beta"));
    ASSERT_EQ(events, (std::vector<std::string>{"alpha-", "beta+"}));
    EXPECT_EQ(Column(ListView2, 0), (std::vector<std::string>{"beta", "libc.so.6", "libm.so.6"}));
    EXPECT_EQ(Column(ListView2, 2), (std::vector<std::string>{"1", "2", "1"}))
        << "the count the move started with";

    LetTheApplicationIdle();
    ListView1->SetSelected(Row("alpha"));
    EXPECT_EQ(Column(ListView2, 2), (std::vector<std::string>{"1", "3"})) << "a new action";
}

// A path longer than the record holds is never cut: the process row shows the
// process's short name and no folder, a module row its name and no folder.
TEST_F(ModuleListTest, APathTooLongForTheRecordGivesTheNameAndNoFolder) {
    const std::string folder = "/opt/" + std::string(200, 'h') + "/" + std::string(80, 'h') + "/";
    proc.AddProcess({.pid = 40,
                     .comm = "sleep",
                     .exe = folder + "sleep",
                     .maps = Map(0x1000, 0x2000, "r-xp", 400, (folder + "sleep").c_str()) +
                             Map(0x3000, 0x4000, "r-xp", 200, "/lib/libc.so.6")});
    form->acToolRefresh->Execute();
    ui::TListItem* row = Row("sleep");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->SubItems()[6], "");
    ListView1->SetSelected(row);
    EXPECT_EQ(Rows(ListView2), (std::vector<std::string>{
                                   "sleep|00000190|1|1|4,096|",
                                   "libc.so.6|000000C8|3|1|4,096|/lib/",
                               }));
}

#else
// Every path and name Windows allows fits the records in UTF-8, whatever its
// letters: here folders of 49 Korean letters, one UTF-16 unit and three bytes
// of UTF-8 each, and a DLL whose name alone is longer in UTF-8 than MAX_PATH.
TEST_F(ModuleListTest, LongKoreanPathsKeepTheirFolders) {
    std::string first, second, dll;
    for (int i = 0; i < 49; ++i) {
        first += "한";
        second += "국";
    }
    for (int i = 0; i < 100; ++i)
        dll += "모";
    dll += ".dll";
    const std::string folder = "C:\\" + first + "\\" + second + "\\";
    ASSERT_GT(dll.size(), 260u) << "MAX_PATH bytes";
    proc.AddProcess({.pid = 40,
                     .comm = "프로그램.exe",
                     .exe = folder + "프로그램.exe",
                     .modules = {{folder + "프로그램.exe", 0x1000, 0x1000, 1},
                                 {folder + dll, 0x3000, 0x1000, 2}}});
    form->acToolRefresh->Execute();
    ui::TListItem* row = nullptr;
    for (int i = 0; i < ListView1->Items()->Count(); ++i)
        if (ListView1->Items()->Item(i)->SubItems()[0] == "00000028")
            row = ListView1->Items()->Item(i);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Caption(), "프로그램.exe");
    EXPECT_EQ(row->SubItems()[6], folder);
    ListView1->SetSelected(row);
    EXPECT_EQ(Rows(ListView2), (std::vector<std::string>{
                                   "프로그램.exe|00000001|1|1|4,096|" + folder,
                                   dll + "|00000002|1|1|4,096|" + folder,
                               }));
}
#endif

TEST_F(ModuleListTest, DeselectingKeepsTheDeselectedProcessesModules) {
    ListView1->SetSelected(Row("beta"));
    ListView1->SetSelected(Row("alpha"));
    events.clear();
    ListView1->SetSelected(nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"alpha-"}));
    EXPECT_EQ(ListView1->SelCount(), 0);
    EXPECT_EQ(Column(ListView2, 0), (std::vector<std::string>{"alpha", "libc.so.6"}));
}

TEST_F(ModuleListTest, AProcessThatEndedGivesAnEmptyList) {
    ListView1->SetSelected(Row("alpha"));
    proc.RemoveProcess(20);
    ListView1->SetSelected(Row("beta"));
    EXPECT_EQ(ListView2->Items()->Count(), 0);
    EXPECT_EQ(form->Label2->Caption(), " 프로세서가 사용중인 모듈 : 0");
}

TEST_F(ModuleListTest, RefreshEmptiesTheModuleListAndClearsTheSelection) {
    ListView1->SetSelected(Row("alpha"));
    ASSERT_EQ(ListView2->Items()->Count(), 2);
    form->acToolRefresh->Execute();
    EXPECT_EQ(ListView2->Items()->Count(), 0);
    EXPECT_EQ(form->Label2->Caption(), " 프로세서가 사용중인 모듈 : 0");
    EXPECT_EQ(ListView1->SelCount(), 0);
}

// A refill ends an open in-place edit without renaming anything: the editor
// stood over a row that is gone, and a commit would rename whichever row
// the refill put in its place.
TEST_F(ModuleListTest, ARefillCancelsAnOpenEdit) {
    ShowAndWait(form);
    ASSERT_TRUE(WaitUntilActive(form)) << "the editor gets the keys of the active window";
    struct Case {
        const char* what;
        bool moduleRow; // the edit is of a module's name, else of a process's
        std::function<void()> refill;
    } cases[] = {
        {"F5 over a process's name", false, [] { KeyClickFocused(kF5); }},
        {"F5 over a module's name", true, [] { KeyClickFocused(kF5); }},
        {"another process selected", true, [this] { ListView1->SetSelected(Row("beta")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        form->acToolRefresh->Execute();
        ListView1->SetSelected(Row("alpha"));
        ui::TListView* list = c.moduleRow ? ListView2 : ListView1;
        if (c.moduleRow)
            list->SetSelected(list->Items()->Item(1));
        KeyClick(list, kF2);
        ASSERT_TRUE(Editing(list));
        TypeText("zzz");
        c.refill();
        EXPECT_FALSE(Editing(list));
        // What ends an edit: the keyboard leaving for the next control.
        KeyClickFocused(kTab);
        ProcessEvents();
        EXPECT_FALSE(Editing(ListView1));
        EXPECT_FALSE(Editing(ListView2));
        for (ui::TListView* l : {ListView1, ListView2})
            for (const std::string& caption : Column(l, 0))
                EXPECT_NE(caption, "zzz") << "a row renamed by an edit of another";
    }
    EXPECT_EQ(Column(ListView2, 0), (std::vector<std::string>{"beta", "libc.so.6", "libm.so.6"}));
}

TEST_F(ModuleListTest, ClickingARowSelectsIt) {
    ShowAndWait(form);
    ProcessEvents();
    ClickRow(ListView1, Row("beta")->Index());
    EXPECT_EQ(ListView1->Selected(), Row("beta"));
    EXPECT_EQ(ListView2->Items()->Count(), 3);
}

// The window opens with the keyboard on the process list, so that typing
// there selects at once (the toolbar's buttons never take the focus).
TEST_F(ModuleListTest, TheProcessListHasTheKeyboardWhenTheWindowOpens) {
    ShowAndWait(form);
    ASSERT_TRUE(WaitUntilActive(form));
    EXPECT_EQ(FocusedControl(), ListView1);
    TypeText("b");
    EXPECT_EQ(ListView1->Selected(), Row("beta"));
}

// Keys typed while a list fills act on the filled list: with thousands of
// processes the module list takes a while, and Home typed meanwhile selects
// its first row, not nothing.
TEST_F(ModuleListTest, KeysTypedAheadOfAFillActOnTheNewRows) {
    ShowAndWait(form);
    ListView1->SetFocus();
    KeyClick(ListView1, 'B'); // type-ahead selects "beta"
    ASSERT_EQ(ListView1->Selected(), Row("beta"));
    ASSERT_EQ(ListView2->Items()->Count(), 3);
    ListView2->SetFocus();
    KeyClick(ListView2, kHome);
    ASSERT_NE(ListView2->Selected(), nullptr) << "Home in a list that was just filled";
    EXPECT_EQ(ListView2->Selected()->Caption(), "beta");
}

// The test process itself, read from the system: /proc on Linux, kernel32 on
// Windows.
#ifdef _WIN32
const std::string kOwnName = "test_forms_win32.exe";
const std::vector<std::string> kOwnLibraries = {"kernel32.dll", "comctl32.dll"};
// Windows names files without regard to ASCII case.
bool StartsWith(const std::string& name, const std::string& prefix) {
    return name.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), name.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}
#else
const std::string kOwnName = "test_forms";
const std::vector<std::string> kOwnLibraries = {"libc.so", "libQt6Widgets.so"};
bool StartsWith(const std::string& name, const std::string& prefix) {
    return name.rfind(prefix, 0) == 0;
}
#endif

TEST(RealModuleList, OwnProcessListsItsExecutableAndLibraries) {
#ifdef _WIN32
    const unsigned ownPid = static_cast<unsigned>(_getpid());
#else
    sysinfo::SetProcRoot("/proc");
    const unsigned ownPid = static_cast<unsigned>(getpid());
#endif
    TMainForm* form = CreateMainForm();
    const std::string ownId = [ownPid] {
        char text[16];
        std::snprintf(text, sizeof text, "%08X", ownPid);
        return std::string(text);
    }();
    ui::TListItem* own = nullptr;
    for (int i = 0; i < form->ListView1->Items()->Count(); ++i)
        if (form->ListView1->Items()->Item(i)->SubItems()[0] == ownId)
            own = form->ListView1->Items()->Item(i);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->Caption(), kOwnName);
    form->ListView1->SetSelected(own);
    const auto names = Column(form->ListView2, 0);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), kOwnName);
    for (const std::string& library : kOwnLibraries)
        EXPECT_TRUE(std::any_of(names.begin(), names.end(), [&](const std::string& n) {
            return StartsWith(n, library);
        })) << library;
    for (int i = 0; i < form->ListView2->Items()->Count(); ++i) {
        const ui::TListItem* m = form->ListView2->Items()->Item(i);
        EXPECT_EQ(m->SubItems()[0].size(), 8u);
        EXPECT_FALSE(m->SubItems()[1].empty()) << m->Caption() << ": G Usage at least 1";
        EXPECT_FALSE(m->SubItems()[3].empty()) << m->Caption() << ": Size";
        const std::string& folder = m->SubItems()[4];
#ifdef _WIN32
        EXPECT_EQ(folder.substr(1, 2), ":\\") << m->Caption() << ": a folder on a drive";
        EXPECT_EQ(folder.back(), '\\') << m->Caption();
#else
        EXPECT_EQ(folder.front(), '/');
        EXPECT_EQ(folder.back(), '/');
#endif
    }
    ReleaseMainForm();
}

// ---- sorting ----

class SortTest : public MainFormFixture {
protected:
    void SetUp() override {
        struct P {
            int pid;
            const char* comm;
            int threads, priority;
            const char* exe;
        } ps[] = {
            {0x10, "Beta", 10, 20, "/opt/z/Beta"},  {0x0C, "alpha", 9, -2, "/usr/bin/alpha"},
            {0x2A, "_under", 1, 39, "/bin/_under"}, {0x30, "ALPHA", 100, 5, "/usr/sbin/ALPHA"},
            {0x05, "gamma", 2, 20, "/a/gamma"},
        };
        for (const P& p : ps)
            proc.AddProcess({.pid = p.pid,
                             .ppid = 1,
                             .comm = p.comm,
                             .threads = p.threads,
                             .priority = p.priority,
                             .exe = NativePath(p.exe),
                             .modules = {{NativePath(p.exe), 0x1000, 0x1000,
                                          static_cast<std::uint32_t>(p.pid)}}});
        // One process whose modules have sizes of different digit counts.
        proc.AddProcess({.pid = 0x99,
                         .ppid = 1,
                         .comm = "many",
                         .threads = 50,
                         .priority = 30,
                         .exe = NativePath("/bin/many"),
                         .modules = {{NativePath("/bin/many"), 0x100000, 0x3000, 1},
                                     {NativePath("/lib/nine.so"), 0x200000, 0x2400, 2},
                                     {NativePath("/lib/tiny.so"), 0x300000, 0x64, 3},
                                     {NativePath("/lib/big.so"), 0x400000, 0x1E8480, 4}}});
        proc.Use();
        StartMainForm(true);
    }

    FakeProc proc;
};

TEST_F(SortTest, HeaderClicksSortAndReverse) {
    using V = std::vector<std::string>;
    ui::TListView* list = form->ListView1;
    struct Step {
        int column;
        V captions;
        std::array<int, 4> state;
    } steps[] = {
        // Threads as numbers: 9 before 10; again: 10 first.
        {4, {"_under", "gamma", "alpha", "Beta", "many", "ALPHA"}, {1, 1, 4, -1}},
        {4, {"ALPHA", "many", "Beta", "alpha", "gamma", "_under"}, {-1, 1, 4, -1}},
        // Another column keeps the factor: the Path column descending. Only
        // the folder part is compared.
        {7, {"ALPHA", "alpha", "Beta", "many", "_under", "gamma"}, {-1, 1, 7, -1}},
        {7, {"gamma", "many", "_under", "Beta", "alpha", "ALPHA"}, {1, 1, 7, -1}},
        // Names ignore ASCII case (equal rows keep their order); "_" after letters.
        {0, {"alpha", "ALPHA", "Beta", "gamma", "many", "_under"}, {1, 1, 0, -1}},
        // IDs as text sort by value: 0000000C before 00000010.
        {1, {"gamma", "alpha", "Beta", "_under", "ALPHA", "many"}, {1, 1, 1, -1}},
        // Signed priorities.
        {5, {"alpha", "ALPHA", "gamma", "Beta", "many", "_under"}, {1, 1, 5, -1}},
    };
    for (const Step& s : steps) {
        ClickHeader(list, s.column);
        if (s.column == 7) {
            // Rows with equal folders keep their previous order, so check folders.
            V folders;
            for (const auto& c : s.captions)
                for (int i = 0; i < list->Items()->Count(); ++i)
                    if (list->Items()->Item(i)->Caption() == c)
                        folders.push_back(list->Items()->Item(i)->SubItems()[6]);
            EXPECT_EQ(Column(list, 7), folders) << "column " << s.column;
        } else {
            EXPECT_EQ(Column(list, 0), s.captions) << "column " << s.column;
        }
        EXPECT_EQ(MainFormInspector::SortState(form), s.state) << "column " << s.column;
    }
}

TEST_F(SortTest, ARefillComesInSnapshotOrderAndTheStateIsKept) {
    const auto snapshotOrder = Column(form->ListView1, 0);
    ClickHeader(form->ListView1, 4);
    ASSERT_NE(Column(form->ListView1, 0), snapshotOrder);
    form->acToolRefresh->Execute();
    EXPECT_EQ(Column(form->ListView1, 0), snapshotOrder);
    EXPECT_EQ(MainFormInspector::SortState(form), (std::array<int, 4>{1, 1, 4, -1}));
    ClickHeader(form->ListView1, 4); // continues: now descending
    EXPECT_EQ(Column(form->ListView1, 0).front(), "ALPHA");
}

TEST_F(SortTest, ModuleSizesSortAsNumbersAndEachListKeepsItsOwnState) {
    for (int i = 0; i < form->ListView1->Items()->Count(); ++i)
        if (form->ListView1->Items()->Item(i)->Caption() == "many")
            form->ListView1->SetSelected(form->ListView1->Items()->Item(i));
    ASSERT_EQ(Column(form->ListView2, 4),
              (std::vector<std::string>{"12,288", "9,216", "100", "2,000,000"}));
    ClickHeader(form->ListView2, 4);
    EXPECT_EQ(Column(form->ListView2, 4),
              (std::vector<std::string>{"100", "9,216", "12,288", "2,000,000"}));
    ClickHeader(form->ListView2, 4);
    EXPECT_EQ(Column(form->ListView2, 4),
              (std::vector<std::string>{"2,000,000", "12,288", "9,216", "100"}));
    EXPECT_EQ(MainFormInspector::SortState(form), (std::array<int, 4>{1, -1, -1, 4}));
    // A new fill of the module list is in snapshot order; the next click on
    // the same column reverses the last module sort.
    form->ListView1->SetSelected(nullptr); // refills with the deselected process
    EXPECT_EQ(Column(form->ListView2, 4),
              (std::vector<std::string>{"12,288", "9,216", "100", "2,000,000"}));
    ClickHeader(form->ListView2, 4);
    EXPECT_EQ(Column(form->ListView2, 4),
              (std::vector<std::string>{"100", "9,216", "12,288", "2,000,000"}));
}

TEST_F(SortTest, EmptyAndOneRowListsKeepTheirRowsButTheStateMoves) {
    ClickHeader(form->ListView2, 2); // empty module list
    ClickHeader(form->ListView2, 2);
    EXPECT_EQ(form->ListView2->Items()->Count(), 0);
    EXPECT_EQ(MainFormInspector::SortState(form), (std::array<int, 4>{1, -1, -1, 2}));
    for (int i = 0; i < form->ListView1->Items()->Count(); ++i)
        if (form->ListView1->Items()->Item(i)->Caption() == "gamma")
            form->ListView1->SetSelected(form->ListView1->Items()->Item(i));
    ASSERT_EQ(form->ListView2->Items()->Count(), 1);
    ClickHeader(form->ListView2, 0);
    EXPECT_EQ(Column(form->ListView2, 0), (std::vector<std::string>{"gamma"}));
}

TEST_F(SortTest, SortingKeepsTheSelectedRowSelected) {
    ui::TListItem* beta = nullptr;
    for (int i = 0; i < form->ListView1->Items()->Count(); ++i)
        if (form->ListView1->Items()->Item(i)->Caption() == "Beta")
            beta = form->ListView1->Items()->Item(i);
    form->ListView1->SetSelected(beta);
    ClickHeader(form->ListView1, 0);
    EXPECT_EQ(form->ListView1->Selected(), beta);
    // The list's current row moved with it: Down goes on from there.
    ASSERT_EQ(Column(form->ListView1, 0)[static_cast<std::size_t>(beta->Index()) + 1], "gamma");
    form->ListView1->SetFocus();
    KeyClick(form->ListView1, kDown);
    ASSERT_NE(form->ListView1->Selected(), nullptr);
    EXPECT_EQ(form->ListView1->Selected()->Caption(), "gamma");
}

TEST_F(SortTest, AnEditedCaptionSortsByItsNewText) {
    form->ListView1->Items()->Item(0)->SetCaption("aaa-renamed");
    ClickHeader(form->ListView1, 0);
    EXPECT_EQ(Column(form->ListView1, 0).front(), "aaa-renamed");
}

} // namespace

// The file-properties dialog: the report on version resources built by our own
// fixture writer, and the command that opens it from the module list.

#include "form_support.h"
#include "support/temp_dir.h"

#include "forms/frmProperty.h"
#include "support/fake_proc.h"
#include "support/pe_builder.h"
#ifndef _WIN32
#include "support/loaded_library.h"
#endif

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <system_error>

using namespace formtest;
using namespace testsupport;

namespace {

using Lines = std::vector<std::string>;

const Lines kFailure = {"", "", "   This file Infomation is not fount!!!"};

std::vector<std::pair<std::string, std::string>> AllStrings(const std::string& suffix = "") {
    return {{"CompanyName", "드로빅 소프트" + suffix},
            {"FileDescription", "Test library"},
            {"FileVersion", "1.2.3.4"},
            {"InternalName", "test"},
            {"OriginalFilename", "test.dll"},
            {"LegalCopyright", "(C) 2026"},
            {"LegalTrademarks", "TM"},
            {"ProductDescription", "A product"},
            {"ProductName", "Drovik Test"},
            {"ProductVersion", "1.2"},
            {"Comments", "none"}};
}

Lines Report(const std::string& company, const char* debug = "No", const char* beta = "No",
             const char* privateBuild = "No", const char* special = "No") {
    return {"[ Normal Attributes ]",
            "  Company : " + company,
            "",
            "  File Description : Test library",
            "  File Version : 1.2.3.4",
            "",
            "  Internal Name : test",
            "  Original Name : test.dll",
            "",
            "  Legal Copyright : (C) 2026",
            "  Legal Trademarks : TM",
            "",
            "  Product Description : A product",
            "  Product Name : Drovik Test",
            "  Product Version : 1.2",
            "",
            "  Comments : none",
            "",
            "[ Module Attributes ]",
            std::string("  Debug info included : ") + debug,
            std::string("  Pre-release (beta) version : ") + beta,
            std::string("  Private Build : ") + privateBuild,
            std::string("  Special Build : ") + special};
}

using testsupport::TempDir;

class PropertyReportTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const VersionInfo& info, bool pe32plus = false,
                      std::uint16_t language = 0x0412) {
        PeSpec spec;
        spec.pe32plus = pe32plus;
        spec.versions = {{language, VersionResource(info)}};
        const std::string path = dir.File(name);
        WriteFile(path, BuildPe(spec).bytes);
        return path;
    }
    Lines ReportOf(const std::string& file) {
        TPropertyForm form(nullptr);
        form.ShowFileInfo(file);
        return form.Memo1->Lines();
    }
    TempDir dir;
};

TEST_F(PropertyReportTest, ReportsTheFirstTranslationsStrings) {
    VersionInfo info;
    info.fixed->flagsMask = 0x3F;
    info.fixed->flags = 0x01 | 0x08;
    info.stringTables = {{"041204B0", AllStrings()}};
    info.translations = std::vector<std::uint32_t>{Translation(0x0412, 0x04B0)};
    EXPECT_EQ(ReportOf(Write("a32.dll", info)), Report("드로빅 소프트", "Yes", "No", "Yes", "No"));
    EXPECT_EQ(ReportOf(Write("a64.dll", info, true)),
              Report("드로빅 소프트", "Yes", "No", "Yes", "No"));
}

TEST_F(PropertyReportTest, FailuresAndOddData) {
    auto with = [](auto change) {
        VersionInfo info;
        info.stringTables = {{"041204B0", AllStrings()}};
        info.translations = std::vector<std::uint32_t>{Translation(0x0412, 0x04B0)};
        change(info);
        return info;
    };
    struct Case {
        const char* name;
        VersionInfo info;
        Lines expected;
    } cases[] = {
        {"no translation", with([](VersionInfo& i) { i.translations.reset(); }), kFailure},
        {"empty translation",
         with([](VersionInfo& i) { i.translations = std::vector<std::uint32_t>{}; }), kFailure},
        // The first of several translations names the table.
        {"several translations", with([](VersionInfo& i) {
             i.translations = std::vector<std::uint32_t>{Translation(0x0412, 0x03B5),
                                                         Translation(0x0409, 0x04B0)};
             i.stringTables = {{"041203B5", AllStrings(" 3B5")}, {"040904B0", AllStrings(" en")}};
         }),
         Report("드로빅 소프트 3B5")},
        // A flag outside the mask, and the patched flag, count as not set.
        {"flags outside the mask", with([](VersionInfo& i) {
             i.fixed->flagsMask = 0x01;
             i.fixed->flags = 0x01 | 0x02 | 0x20;
         }),
         Report("드로빅 소프트", "Yes")},
        {"only patched", with([](VersionInfo& i) { i.fixed->flags = 0x04; }),
         Report("드로빅 소프트")},
        {"no fixed part", with([](VersionInfo& i) { i.fixed.reset(); }), Report("드로빅 소프트")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReportOf(Write(std::string(c.name) + ".dll", c.info)), c.expected) << c.name;
}

TEST_F(PropertyReportTest, MissingAndEmptyStrings) {
    VersionInfo info;
    info.fixed->flags = 0x02 | 0x20;
    info.translations = std::vector<std::uint32_t>{Translation(0x0412, 0x04B0)};
    // The table is stored under another language than the translation names.
    info.stringTables = {{"040904B0", AllStrings()}};
    Lines expected = {"[ Normal Attributes ]",
                      "  Company : No",
                      "",
                      "  File Description : No",
                      "  File Version : No",
                      "",
                      "  Internal Name : No",
                      "  Original Name : No",
                      "",
                      "  Legal Copyright : No",
                      "  Legal Trademarks : No",
                      "",
                      "  Product Description : No",
                      "  Product Name : No",
                      "  Product Version : No",
                      "",
                      "  Comments : No",
                      "",
                      "[ Module Attributes ]",
                      "  Debug info included : No",
                      "  Pre-release (beta) version : Yes",
                      "  Private Build : No",
                      "  Special Build : Yes"};
    EXPECT_EQ(ReportOf(Write("other-language.dll", info)), expected);

    info.stringTables = {{"041204B0", {{"CompanyName", ""}, {"Comments", "x"}}}};
    const Lines report = ReportOf(Write("empty.dll", info));
    ASSERT_EQ(report.size(), 23u);
    EXPECT_EQ(report[1], "  Company : ") << "an empty value gives the caption alone";
    EXPECT_EQ(report[3], "  File Description : No");
    EXPECT_EQ(report[16], "  Comments : x");
}

TEST_F(PropertyReportTest, FilesWithoutVersionDataGiveTheFailureLines) {
    PeSpec noVersion;
    const std::string bare = dir.File("bare.dll");
    WriteFile(bare, BuildPe(noVersion).bytes);
    const std::string text = dir.File("notes.txt");
    WriteFile(text, std::as_bytes(std::span(std::string_view("just some text\n"))));
    std::vector<std::string> files = {bare, text, dir.File("missing.dll"), dir.Path().string()};
#ifndef _WIN32
    // A real ELF object: this process's own C library, on any architecture.
    const std::string libc = testsupport::LoadedCLibrary();
    ASSERT_TRUE(std::filesystem::is_regular_file(libc)) << "C library not found: '" << libc << "'";
    files.insert(files.end(), {std::string("/dev/null"), libc});
#endif
    for (const std::string& file : files)
        EXPECT_EQ(ReportOf(file), kFailure) << file;
}

TEST_F(PropertyReportTest, ASecondReportReplacesTheFirst) {
    VersionInfo info;
    info.stringTables = {{"041204B0", AllStrings()}};
    info.translations = std::vector<std::uint32_t>{Translation(0x0412, 0x04B0)};
    const std::string file = Write("twice.dll", info);
    TPropertyForm form(nullptr);
    form.ShowFileInfo(dir.File("missing.dll"));
    form.ShowFileInfo(file);
    EXPECT_EQ(form.Memo1->Lines(), Report("드로빅 소프트"));
}

TEST(PropertyFormLayout, SizesAndSettings) {
    TPropertyForm form(nullptr);
    auto bounds = [](const ui::TControl* c) {
        return std::vector<int>{c->Left(), c->Top(), c->Width(), c->Height()};
    };
    EXPECT_EQ(form.Caption(), "속성");
    EXPECT_EQ(form.ClientWidth(), 389);
    EXPECT_EQ(form.ClientHeight(), 377);
    EXPECT_EQ(form.BorderStyle(), ui::bsSingle) << "fixed size";
    EXPECT_EQ(bounds(form.Memo1), (std::vector<int>{8, 8, 369, 329}));
    EXPECT_TRUE(form.Memo1->ReadOnly());
    EXPECT_TRUE(form.Memo1->WantReturns);
    EXPECT_EQ(bounds(form.BitBtn2), (std::vector<int>{304, 344, 75, 25}));
    EXPECT_EQ(form.BitBtn2->Caption(), "확인");
    EXPECT_EQ(form.BitBtn2->ModalResult, ui::mrOk);
    EXPECT_EQ(form.DefaultButton(), form.BitBtn2);
}

// ---- the command on the main window ----

class PropertyCommandTest : public MainFormFixture {
protected:
    void SetUp() override {
        VersionInfo info;
        info.stringTables = {{"041204B0", AllStrings()}};
        info.translations = std::vector<std::uint32_t>{Translation(0x0412, 0x04B0)};
        WriteFile(dir.File("test.dll"),
                  BuildPe({.versions = {{0x0412, VersionResource(info)}}}).bytes);
        info.stringTables = {{"041204B0", AllStrings(" (other)")}};
        WriteFile(dir.File("other.dll"),
                  BuildPe({.versions = {{0x0412, VersionResource(info)}}}).bytes);
        proc.AddProcess({.pid = 42,
                         .comm = "host",
                         .exe = NativePath("/bin/host"),
                         .modules = {{NativePath("/bin/host"), 0x1000, 0x1000, 5},
                                     {dir.File("test.dll"), 0x10000, 0x2000, 6}}});
        proc.Use();
        StartMainForm(true);
    }
    void SelectModule() {
        form->ListView1->SetSelected(form->ListView1->Items()->Item(0));
        ASSERT_EQ(form->ListView2->Items()->Count(), 2);
        form->ListView2->SetSelected(form->ListView2->Items()->Item(1));
        ASSERT_EQ(form->ListView2->Selected()->Caption(), "test.dll");
    }
    // The dialog of a modal window, checked to be the one the program keeps.
    static TPropertyForm* Dialog(Modal& modal) {
        auto* dialog = dynamic_cast<TPropertyForm*>(modal.form);
        EXPECT_NE(dialog, nullptr) << "not the properties dialog: " << modal.title;
        return dialog;
    }
    // Answers the dialog: records its report, then closes it by OK or the close box.
    void ExpectDialog(Lines& report, bool byCloseBox, ui::TAlive& seen) {
        OnNextModal([&report, byCloseBox, &seen](Modal& modal) {
            TPropertyForm* dialog = Dialog(modal);
            if (!dialog) {
                CloseModal(modal);
                return;
            }
            EXPECT_EQ(dialog, PropertyForm);
            EXPECT_EQ(dialog->Owner(), MainForm) << "owned by the main window";
            seen = dialog->Alive();
            report = dialog->Memo1->Lines();
            if (byCloseBox)
                CloseModal(modal);
            else
                PressButton(modal, "확인");
        });
    }

    TempDir dir;
    FakeProc proc;
};

TEST_F(PropertyCommandTest, WithoutASelectedModuleOnlyTheMessage) {
    std::vector<Box> seen;
    AnswerBox(seen, "OK");
    form->acToolProperty->Execute();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "Information");
    EXPECT_EQ(seen[0].text, "선택된 모듈이 없습니다!");
    EXPECT_EQ(PropertyForm, nullptr);
}

TEST_F(PropertyCommandTest, EveryWayOpensTheReportAndEveryCloseFreesIt) {
    SelectModule();
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"Enter", [&] { KeyClick(form->ListView2, kReturn); }},
        {"double click", [&] { DoubleClickRow(form->ListView2, 1); }},
        {"menu", [&] { form->acToolProperty->Execute(); }},
        {"toolbar",
         [&] {
             MouseClick(form->ToolButton4, form->ToolButton4->Width() / 2,
                        form->ToolButton4->Height() / 2);
         }},
    };
    bool byCloseBox = false;
    for (const auto& [name, open] : ways) {
        Lines report;
        ui::TAlive dialog;
        ExpectDialog(report, byCloseBox, dialog);
        open();
        EXPECT_EQ(report, Report("드로빅 소프트")) << name;
        EXPECT_EQ(PropertyForm, nullptr) << name;
        ProcessEvents();
        EXPECT_FALSE(dialog) << name << ": the dialog is freed";
        byCloseBox = !byCloseBox;
    }
}

// The memo has the focus when the dialog opens and keeps Enter, as a memo does;
// only Enter or Space on the button and the close box close the dialog.
TEST_F(PropertyCommandTest, TheMemoKeepsEnterAndOnlyTheButtonOrCloseBoxCloses) {
    SelectModule();
    const std::vector<std::pair<const char*, std::function<void(Modal&, TPropertyForm*)>>> closers =
        {
            {"Enter on the button",
             [](Modal&, TPropertyForm* d) {
                 d->BitBtn2->SetFocus();
                 KeyClick(d->BitBtn2, kReturn);
             }},
            {"Space on the button",
             [](Modal&, TPropertyForm* d) {
                 d->BitBtn2->SetFocus();
                 KeyClick(d->BitBtn2, kSpace);
             }},
            {"close box", [](Modal& m, TPropertyForm*) { CloseModal(m); }},
        };
    for (const auto& [name, close] : closers) {
        bool stayed = false;
        ui::TAlive seen;
        OnNextModal([&, name = name, close = close](Modal& modal) {
            TPropertyForm* dialog = Dialog(modal);
            if (!dialog) {
                CloseModal(modal);
                return;
            }
            seen = dialog->Alive();
            EXPECT_TRUE(WaitUntilActive(dialog)) << name;
            EXPECT_EQ(FocusedControl(), dialog->Memo1) << name;
            KeyClick(dialog->Memo1, kReturn);
            KeyClick(dialog->Memo1, kReturn, kKeypadMod);
            RepeatKey(dialog->Memo1, kReturn, 1); // the key is still held
            KeyClick(dialog->Memo1, kEscape);
            ProcessEvents();
            stayed = dialog->ModalResult() == ui::mrNone && IsShown(dialog);
            close(modal, dialog);
        });
        KeyClick(form->ListView2, kReturn);
        EXPECT_TRUE(stayed) << name << ": a key in the memo closed the dialog";
        EXPECT_EQ(PropertyForm, nullptr) << name;
        ProcessEvents();
        EXPECT_FALSE(seen) << name << ": the dialog is freed";
    }
}

// Enter held on the module list: the first press opens the dialog, the
// repeats go to the dialog while it is open and to the list once it has
// closed, where they must not open it again. A new press does.
TEST_F(PropertyCommandTest, AHeldEnterOpensOneDialog) {
    SelectModule();
    ui::TAlive first;
    bool opened = false;
    OnNextModal([&](Modal& modal) {
        TPropertyForm* dialog = Dialog(modal);
        if (dialog) {
            opened = true;
            first = dialog->Alive();
            RepeatKey(dialog->Memo1, kReturn, 3);
        }
        CloseModal(modal);
    });
    form->ListView2->SetFocus();
    int presses = 0;
    ExpectNoModal(
        [&] {
            HoldKey(form->ListView2, kReturn, 3, [&] {
                if (++presses == 1) {
                    EXPECT_TRUE(opened) << "the first press opens the dialog";
#ifndef _WIN32
                    // Qt frees it from its own loop's deferred deletion; the
                    // Win32 loop that delivered the press has run the
                    // release posted on close already.
                    EXPECT_TRUE(first) << "the dialog stays until the event loop frees it";
#endif
                }
            });
        },
        "a repeat after the dialog closed");
    EXPECT_EQ(presses, 4);
    EXPECT_FALSE(first);

    Lines report;
    ui::TAlive second;
    ExpectDialog(report, true, second);
    KeyClick(form->ListView2, kReturn);
    EXPECT_EQ(report, Report("드로빅 소프트")) << "a new press opens the dialog";
}

#ifdef _WIN32
// The file-properties command joins the Path cell and the caption into the
// file's name: a DLL in folders of 49 Korean letters each, more bytes of UTF-8
// than MAX_PATH though well within the system's limit, is found.
TEST_F(PropertyCommandTest, ADllInLongKoreanFoldersIsFound) {
    std::string first, second;
    for (int i = 0; i < 49; ++i) {
        first += "한";
        second += "국";
    }
    const std::filesystem::path folder =
        dir.Path() / std::u8string(first.begin(), first.end()) /
        std::u8string(second.begin(), second.end());
    std::filesystem::create_directories(folder);
    const std::u8string utf8 = folder.u8string();
    const std::string dll = std::string(utf8.begin(), utf8.end()) + "\\test.dll";
    ASSERT_TRUE(std::filesystem::copy_file(dir.Path() / "test.dll", folder / "test.dll"));
    ASSERT_GT(dll.size(), 260u);
    proc.AddProcess({.pid = 43,
                     .comm = "host.exe",
                     .exe = NativePath("/bin/host.exe"),
                     .modules = {{NativePath("/bin/host.exe"), 0x1000, 0x1000, 5},
                                 {dll, 0x10000, 0x2000, 6}}});
    form->acToolRefresh->Execute();
    ASSERT_EQ(form->ListView1->Items()->Count(), 2);
    form->ListView1->SetSelected(form->ListView1->Items()->Item(1));
    ASSERT_EQ(form->ListView2->Items()->Count(), 2);
    form->ListView2->SetSelected(form->ListView2->Items()->Item(1));
    EXPECT_EQ(form->ListView2->Selected()->SubItems()[4], dll.substr(0, dll.size() - 8));
    Lines report;
    ui::TAlive dialog;
    ExpectDialog(report, false, dialog);
    form->acToolProperty->Execute();
    EXPECT_EQ(report, Report("드로빅 소프트"));
}
#endif

// A double click is the left button's: the others open nothing.
TEST_F(PropertyCommandTest, OnlyTheLeftButtonsDoubleClickOpensTheDialog) {
    SelectModule();
    for (ui::TMouseButton button : {ui::mbRight, ui::mbMiddle})
        ExpectNoModal([&] { DoubleClickRow(form->ListView2, 1, button); },
                      "double click of button " + std::to_string(button));
    EXPECT_EQ(PropertyForm, nullptr);
}

TEST_F(PropertyCommandTest, AnEditedCaptionNamesTheFile) {
    SelectModule();
    ASSERT_TRUE(WaitUntilActive(form)) << "the editor gets the keys of the active window";
    form->ListView2->SetFocus();
    form->ListView2->EditCaption(form->ListView2->Selected());
    ASSERT_TRUE(Editing(form->ListView2));
    TypeText("other.dll"); // the editor starts with its text selected
    ASSERT_EQ(EditorText(form->ListView2), "other.dll");
    form->ListView2->SetFocus(); // the edit ends with the new name
    ProcessEvents();
    ASSERT_EQ(form->ListView2->Selected()->Caption(), "other.dll");
    Lines report;
    ui::TAlive dialog;
    ExpectDialog(report, false, dialog);
    KeyClick(form->ListView2, kReturn);
    EXPECT_EQ(report, Report("드로빅 소프트 (other)"));
}

} // namespace

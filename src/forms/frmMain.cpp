#include "forms/frmMain.h"

#include "forms/frmAbout.h"
#include "forms/frmMainColumns.h"
#include "forms/frmProperty.h"
#include "platform/shell/shell.h"
#include "platform/ui/dialogs.h"
#include "settings.h"
#include "sysinfo/toolhelp.h"

#include <string>

using namespace ui;

TMainForm* MainForm = nullptr;

namespace {

const char* const kProcessCountCaption = " 실행중인 프로세서 : ";
const char* const kModuleCountCaption = " 프로세서가 사용중인 모듈 : ";

} // namespace

TMainForm::TMainForm(TComponent* owner) : TForm(owner) {
    // Placed once it is all there, not control by control.
    DisableAlign();
    LoadLayout();
    EnableAlign();
}

// What the form layout holds: the components with their settings and wiring.
void TMainForm::LoadLayout() {
    SetName("MainForm");
    SetCaption("Drovik DLL Info");
    SetClientSize(677, 454);
    SetPosition(poScreenCenter);
    SetBorder(bsSizeable, true, true);
    SetColor(clBtnFace);
    SetFont({"MS Sans Serif", -11});
    SetIcon("DrovikDLLInfo.ico");

    ImageList1 = new TImageList(this, 16, 16);
    for (int i = 0; i < 7; ++i)
        ImageList1->Add(LoadResourceBitmap("actions/" + std::to_string(i)));
    ActionManager1 = new TActionManager(this, ImageList1);

    auto makeAction = [this](const char* name, const char* category, const char* caption,
                             const char* hint, int image, TShortCut shortcut) {
        auto* action = new TAction(this, name);
        action->Setup(category, caption, hint, image, shortcut, ImageList1);
        ActionManager1->Add(action);
        if (shortcut != 0)
            AddShortcutAction(action);
        return action;
    };
    acFileExit = makeAction("acFileExit", "파일(&F)", "종료(&X)", "종료", 1, 0);
    acToolRefresh = makeAction("acToolRefresh", "도구(&T)", "새로 고침(&R)", "새로 고침", 2, VK_F5);
    acToolProperty =
        makeAction("acToolProperty", "도구(&T)", "파일 속성(&I)", "파일 속성", 3, VK_RETURN);
    acToolKill = makeAction("acToolKill", "도구(&T)", "프로세스 끝내기(&T)", "프로세스 끝내기", 4,
                            VK_DELETE);
    acHelpHelp = makeAction("acHelpHelp", "도움말(&H)", "도움말(&H)", "도움말", 5, 0);
    acHelpAbout = makeAction("acHelpAbout", "도움말(&H)", "등록 정보(&A)", "등록정보", 6, 0);

    // Top to bottom in creation order; only the lower pane takes up a change
    // of the window's height.
    ActionMainMenuBar1 = new TActionMainMenuBar(this, "ActionMainMenuBar1");
    ActionMainMenuBar1->SetFont({"굴림", -12});
    ActionMainMenuBar1->SetHeight(23);
    ActionMainMenuBar1->SetAlign(alTop);
    ActionMainMenuBar1->SetColorMap(16579837, 16579837, clBtnFace);
    ActionMainMenuBar1->AddMenu("파일(&F)", {acFileExit});
    ActionMainMenuBar1->AddMenu("도구(&T)", {acToolRefresh, acToolProperty, acToolKill});
    ActionMainMenuBar1->AddMenu("도움말(&H)", {acHelpHelp, acHelpAbout});

    ToolBar1 = new TToolBar(this, "ToolBar1");
    ToolBar1->SetAlign(alTop);
    ToolButton10 = ToolBar1->AddSeparator("ToolButton10");
    ToolButton3 = ToolBar1->AddButton("ToolButton3", acToolRefresh);
    ToolButton4 = ToolBar1->AddButton("ToolButton4", acToolProperty);
    ToolButton5 = ToolBar1->AddButton("ToolButton5", acToolKill);
    ToolButton9 = ToolBar1->AddSeparator("ToolButton9");
    ToolButton6 = ToolBar1->AddButton("ToolButton6", acHelpHelp);
    ToolButton7 = ToolBar1->AddButton("ToolButton7", acHelpAbout);
    ToolButton8 = ToolBar1->AddSeparator("ToolButton8");
    ToolButton2 = ToolBar1->AddButton("ToolButton2", acFileExit);

    const TFont labelFont{"MS Sans Serif", -11, fsBold, clNavy};
    auto makePane = [&](TPanel* pane, TLabel*& label, const char* labelName, const char* caption,
                        TListView*& list, const char* listName) {
        label = new TLabel(pane, labelName);
        label->SetAutoSize(false);
        label->SetFont(labelFont);
        label->SetHeight(13);
        label->SetAlign(alTop);
        label->SetCaption(caption);
        list = new TListView(pane, listName);
        list->SetAlign(alClient);
    };
    auto* upperPane = new TPanel(this, "");
    upperPane->SetHeight(186);
    upperPane->SetAlign(alTop);
    makePane(upperPane, Label1, "Label1", " 실행중인 프로세서 : 0", ListView1, "ListView1");
    Splitter1 = new TSplitter(this, "Splitter1", upperPane, nullptr);
    Splitter1->SetAlign(alTop);
    Panel2 = new TPanel(this, "Panel2");
    Panel2->SetAlign(alClient);
    // The window cannot be made lower than what leaves the lower pane the
    // height a splitter drag leaves it, so that the two never disagree.
    Panel2->SetMinHeight(Splitter1->MinSize);
    makePane(Panel2, Label2, "Label2", " 프로세서가 사용중인 모듈 : 0", ListView2, "ListView2");
    Splitter1->SetBelow(Panel2);
    StatusBar1 = new TStatusBar(this, "StatusBar1");
    StatusBar1->SetHeight(19);
    StatusBar1->SetAlign(alBottom);
    ApplicationEvents1 = new TApplicationEvents(this);

    mainform::kProcessColumns.AddTo(*ListView1);
    mainform::kModuleColumns.AddTo(*ListView2);
    ListView1->SetTabOrder(0);
    ListView2->SetTabOrder(1);

    OnCreate = Handler(this, &TMainForm::FormCreate);
    ListView1->OnColumnClick = Handler(this, &TMainForm::ListView1ColumnClick);
    ListView1->OnCompare = Handler(this, &TMainForm::ListView1Compare);
    ListView1->OnSelectItem = Handler(this, &TMainForm::ListView1SelectItem);
    ListView2->OnColumnClick = Handler(this, &TMainForm::ListView2ColumnClick);
    ListView2->OnCompare = Handler(this, &TMainForm::ListView2Compare);
    ListView2->OnDblClick = Handler(this, &TMainForm::acToolPropertyExecute);
    acFileExit->OnExecute = Handler(this, &TMainForm::acFileExitExecute);
    acToolRefresh->OnExecute = Handler(this, &TMainForm::acToolRefreshExecute);
    acToolProperty->OnExecute = Handler(this, &TMainForm::acToolPropertyExecute);
    acToolKill->OnExecute = Handler(this, &TMainForm::acToolKillExecute);
    acHelpHelp->OnExecute = Handler(this, &TMainForm::acHelpHelpExecute);
    acHelpAbout->OnExecute = Handler(this, &TMainForm::acHelpAboutExecute);
    ApplicationEvents1->OnIdle = Handler(this, &TMainForm::ApplicationEvents1Idle);
}

void TMainForm::FormCreate(TObject* /*Sender*/) {
    FProcessSortDir = 1;
    FModuleSortDir = 1;
    FProcessSortColumn = -1;
    FModuleSortColumn = -1;
    RefreshProcessList();
}

void TMainForm::RefreshProcessList() {
    using namespace sysinfo;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof(PROCESSENTRY32);
    ListView1->Items()->Clear();
    for (BOOL more = Process32First(snapshot, &entry); more;
         more = Process32Next(snapshot, &entry)) {
        TListItem* item = ListView1->Items()->Add();
        mainform::kProcessColumns.Fill(*item, [&entry](mainform::ProcessColumn id) {
            return mainform::ProcessCell(id, entry);
        });
        // Kept beside the row so that ending the process can tell whether the
        // ID still names the process this row was read from.
        item->Data = Process32StartTime(snapshot);
    }
    CloseHandle(snapshot);
    Label1->SetCaption(kProcessCountCaption + std::to_string(ListView1->Items()->Count()));
}

void TMainForm::acToolRefreshExecute(TObject* /*Sender*/) {
    RefreshProcessList();
    ListView2->Items()->Clear();
    Label2->SetCaption(kModuleCountCaption + std::to_string(ListView2->Items()->Count()));
}

void TMainForm::RefreshModuleList(std::uint32_t ProcessID) {
    using namespace sysinfo;
    if (!FModuleUsage)
        FModuleUsage.emplace();
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, ProcessID, *FModuleUsage);
    MODULEENTRY32 entry{};
    entry.dwSize = sizeof(MODULEENTRY32);
    ListView2->Items()->Clear();
    for (BOOL more = Module32First(snapshot, &entry); more; more = Module32Next(snapshot, &entry)) {
        TListItem* item = ListView2->Items()->Add();
        mainform::kModuleColumns.Fill(
            *item, [&entry](mainform::ModuleColumn id) { return mainform::ModuleCell(id, entry); });
    }
    CloseHandle(snapshot);
    Label2->SetCaption(kModuleCountCaption + std::to_string(ListView2->Items()->Count()));
}

void TMainForm::ApplicationEvents1Idle(TObject* /*Sender*/) {
    FModuleUsage.reset();
}

void TMainForm::ListView1SelectItem(TObject* /*Sender*/, TListItem* Item, bool /*Selected*/) {
    RefreshModuleList(mainform::ProcessIdOf(mainform::kProcessColumns, *Item));
}

void TMainForm::ListView1ColumnClick(TObject* Sender, TListColumn* Column) {
    mainform::ClickSort(Column->Index, FProcessSortColumn, FProcessSortDir);
    static_cast<TListView*>(Sender)->AlphaSort();
}

void TMainForm::ListView2ColumnClick(TObject* Sender, TListColumn* Column) {
    mainform::ClickSort(Column->Index, FModuleSortColumn, FModuleSortDir);
    static_cast<TListView*>(Sender)->AlphaSort();
}

void TMainForm::ListView1Compare(TObject* /*Sender*/, TListItem* Item1, TListItem* Item2,
                                 int /*Data*/, int& Compare) {
    Compare =
        mainform::kProcessColumns.Compare(FProcessSortColumn, *Item1, *Item2) * FProcessSortDir;
}

void TMainForm::ListView2Compare(TObject* /*Sender*/, TListItem* Item1, TListItem* Item2,
                                 int /*Data*/, int& Compare) {
    Compare = mainform::kModuleColumns.Compare(FModuleSortColumn, *Item1, *Item2) * FModuleSortDir;
}

void TMainForm::acToolPropertyExecute(TObject* /*Sender*/) {
    if (ListView2->SelCount() == 0) {
        MessageDlg("선택된 모듈이 없습니다!", mtInformation, {mbOK}, 0);
        return;
    }
    PropertyForm = new TPropertyForm(this);
    const TListItem* row = ListView2->Selected();
    PropertyForm->ShowFileInfo(mainform::ModuleFileOf(mainform::kModuleColumns, *row));
    PropertyForm->ShowModal();
}

void TMainForm::acToolKillExecute(TObject* Sender) {
    using namespace sysinfo;
    if (ListView1->SelCount() == 0) {
        MessageDlg("선택된 프로세스가 없습니다!", mtInformation, {mbOK}, 0);
        return;
    }
    const std::string name = ListView1->Selected()->Caption();
    // Only Yes ends the process: closing the question box is a refusal too.
    if (MessageDlg("'" + name + "' 프로세스를 끝냅니다.", mtConfirmation, {mbYes, mbNo}, 0) !=
        mrYes)
        return;
    const TListItem* row = ListView1->Selected();
    const DWORD processId = mainform::ProcessIdOf(mainform::kProcessColumns, *row);
    HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, true, processId);
    // The row may be stale: when its process has ended and the ID was reused,
    // the process behind the ID is another one and must not be touched.
    if (process && row->Data != 0 && GetProcessStartTime(process) != row->Data) {
        CloseHandle(process);
        process = nullptr;
    }
    if (!process) {
        MessageDlg("'" + name + "' 프로세스에 접근 할 수 없습니다.", mtInformation, {mbOK}, 0);
        return;
    }
    const BOOL ended = TerminateProcess(process, 0);
    CloseHandle(process);
    if (ended) {
        MessageDlg("'" + name + "' 프로세스를 정상적으로 끝냈습니다.", mtInformation, {mbOK}, 0);
        acToolRefreshExecute(Sender);
    } else {
        MessageDlg("'" + name + "' 프로세스를 끝내지 못했습니다!", mtInformation, {mbOK}, 0);
    }
}

void TMainForm::acHelpAboutExecute(TObject* /*Sender*/) {
    AboutForm = new TAboutForm(this);
    AboutForm->ShowModal();
}

void TMainForm::acFileExitExecute(TObject* /*Sender*/) {
    Close();
}

std::string TMainForm::HelpAddress(std::string_view host, const std::string& helpFile) {
    if (!host.empty())
        return "http://" + std::string(host) + "/helper.asp?program=drovikdllinfo";
    return platform::LocalDocument(helpFile);
}

std::string TMainForm::InstalledHelpFile(const std::string& programFolder) {
    if (programFolder.empty())
        return {};
#ifdef _WIN32
    const char separator = '\\';
#else
    const char separator = '/';
#endif
    // Each "../" of the relative path takes one folder off the program's, so
    // that the path names the file plainly (/usr/share/..., not /usr/bin/../share/...).
    std::string folder = programFolder;
    std::string_view rest = settings::kHelpFromProgram;
    while (rest.starts_with("../")) {
        const std::size_t last = folder.find_last_of(separator);
        folder.resize(last == std::string::npos ? 0 : last);
        rest.remove_prefix(3);
    }
    std::string file = folder + separator;
    for (const char c : rest)
        file += c == '/' ? separator : c;
    return file;
}

void TMainForm::acHelpHelpExecute(TObject* /*Sender*/) {
    std::string helpFile;
    if (!*settings::kHelpHost) {
        helpFile = InstalledHelpFile(platform::ProgramFolder());
        // The system's browser would show its own error for a missing file,
        // which names neither the program nor what is missing.
        if (!platform::FileExists(helpFile)) {
            MessageDlg("도움말 파일을 찾을 수 없습니다: " + helpFile, mtInformation, {mbOK}, 0);
            return;
        }
    }
    // Whether a browser took the page is not examined: nothing to tell the user.
    platform::ShellExecuteA(Handle(), "open", HelpAddress(settings::kHelpHost, helpFile).c_str(),
                            nullptr, nullptr, platform::SW_SHOWNORMAL);
}

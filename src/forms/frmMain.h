#pragma once
// The main window: the running processes above, the modules of the selected
// process below, a menu bar and a toolbar over six actions.

#include "platform/vcl/actions.h"
#include "platform/vcl/application.h"
#include "platform/vcl/form.h"
#include "platform/vcl/listview.h"
#include "platform/vcl/stdctrls.h"
#include "sysinfo/toolhelp.h"

#include <cstdint>
#include <optional>

class TMainForm : public vcl::TForm {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* owner);

    // Components, in the order the layout declares them.
    vcl::TImageList* ImageList1;
    vcl::TActionManager* ActionManager1;
    vcl::TAction* acFileExit;
    vcl::TAction* acToolRefresh;
    vcl::TAction* acToolProperty;
    vcl::TAction* acToolKill;
    vcl::TAction* acHelpHelp;
    vcl::TAction* acHelpAbout;
    vcl::TActionMainMenuBar* ActionMainMenuBar1;
    vcl::TToolBar* ToolBar1;
    vcl::TToolButton* ToolButton10;
    vcl::TToolButton* ToolButton3;
    vcl::TToolButton* ToolButton4;
    vcl::TToolButton* ToolButton5;
    vcl::TToolButton* ToolButton9;
    vcl::TToolButton* ToolButton6;
    vcl::TToolButton* ToolButton7;
    vcl::TToolButton* ToolButton8;
    vcl::TToolButton* ToolButton2;
    vcl::TStatusBar* StatusBar1;
    vcl::TPanel* Panel2;
    vcl::TSplitter* Splitter1;
    vcl::TLabel* Label1;
    vcl::TLabel* Label2;
    vcl::TListView* ListView1;
    vcl::TListView* ListView2;
    vcl::TApplicationEvents* ApplicationEvents1;

    // Event handlers.
    void ListView1SelectItem(vcl::TObject* Sender, vcl::TListItem* Item, bool Selected);
    void acToolPropertyExecute(vcl::TObject* Sender);
    void acFileExitExecute(vcl::TObject* Sender);
    void acHelpHelpExecute(vcl::TObject* Sender);
    void acToolRefreshExecute(vcl::TObject* Sender);
    void acToolKillExecute(vcl::TObject* Sender);
    void acHelpAboutExecute(vcl::TObject* Sender);
    void ListView1Compare(vcl::TObject* Sender, vcl::TListItem* Item1, vcl::TListItem* Item2,
                          int Data, int& Compare);
    void ListView1ColumnClick(vcl::TObject* Sender, vcl::TListColumn* Column);
    void ListView2ColumnClick(vcl::TObject* Sender, vcl::TListColumn* Column);
    void ListView2Compare(vcl::TObject* Sender, vcl::TListItem* Item1, vcl::TListItem* Item2,
                          int Data, int& Compare);
    void FormCreate(vcl::TObject* Sender);
    void ApplicationEvents1Idle(vcl::TObject* Sender);

    // The online help page the help command opens.
    static std::string HelpAddress();

private:
    friend struct MainFormInspector; // tests read the sort state

    void LoadLayout();
    void RefreshProcessList();
    void RefreshModuleList(std::uint32_t ProcessID);

    std::int32_t FProcessSortDir = 1;
    std::int32_t FModuleSortDir = 1;
    std::int32_t FProcessSortColumn = -1;
    std::int32_t FModuleSortColumn = -1;
    // Every file's users, counted by the first module fill of a user action
    // and shared by the others it makes (a selection move makes two); dropped
    // when the application goes idle, so the next action counts afresh.
    std::optional<sysinfo::ModuleUsageScope> FModuleUsage;
};

extern TMainForm* MainForm;

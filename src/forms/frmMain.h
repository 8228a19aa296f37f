#pragma once
// The main window: the running processes above, the modules of the selected
// process below, a menu bar and a toolbar over six actions.

#include "platform/ui/actions.h"
#include "platform/ui/application.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/stdctrls.h"
#include "sysinfo/toolhelp.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class TMainForm : public ui::TForm {
public:
    explicit TMainForm(ui::TComponent* owner);

    // Components, in the order the layout declares them.
    ui::TImageList* ImageList1;
    ui::TActionManager* ActionManager1;
    ui::TAction* acFileExit;
    ui::TAction* acToolRefresh;
    ui::TAction* acToolProperty;
    ui::TAction* acToolKill;
    ui::TAction* acHelpHelp;
    ui::TAction* acHelpAbout;
    ui::TActionMainMenuBar* ActionMainMenuBar1;
    ui::TToolBar* ToolBar1;
    ui::TToolButton* ToolButton10;
    ui::TToolButton* ToolButton3;
    ui::TToolButton* ToolButton4;
    ui::TToolButton* ToolButton5;
    ui::TToolButton* ToolButton9;
    ui::TToolButton* ToolButton6;
    ui::TToolButton* ToolButton7;
    ui::TToolButton* ToolButton8;
    ui::TToolButton* ToolButton2;
    ui::TStatusBar* StatusBar1;
    ui::TPanel* Panel2;
    ui::TSplitter* Splitter1;
    ui::TLabel* Label1;
    ui::TLabel* Label2;
    ui::TListView* ListView1;
    ui::TListView* ListView2;
    ui::TApplicationEvents* ApplicationEvents1;

    // Event handlers.
    void ListView1SelectItem(ui::TObject* Sender, ui::TListItem* Item, bool Selected);
    void acToolPropertyExecute(ui::TObject* Sender);
    void acFileExitExecute(ui::TObject* Sender);
    void acHelpHelpExecute(ui::TObject* Sender);
    void acToolRefreshExecute(ui::TObject* Sender);
    void acToolKillExecute(ui::TObject* Sender);
    void acHelpAboutExecute(ui::TObject* Sender);
    void ListView1Compare(ui::TObject* Sender, ui::TListItem* Item1, ui::TListItem* Item2,
                          int Data, int& Compare);
    void ListView1ColumnClick(ui::TObject* Sender, ui::TListColumn* Column);
    void ListView2ColumnClick(ui::TObject* Sender, ui::TListColumn* Column);
    void ListView2Compare(ui::TObject* Sender, ui::TListItem* Item1, ui::TListItem* Item2,
                          int Data, int& Compare);
    void FormCreate(ui::TObject* Sender);
    void ApplicationEvents1Idle(ui::TObject* Sender);

    // What the help command opens: the help site's page when a host is
    // configured, else the help file installed with the program, as the
    // shell takes a local document.
    static std::string HelpAddress(std::string_view host, const std::string& helpFile);
    // Where the help installed with the program is, from the folder the
    // program's file is in; "" when that folder is not known.
    static std::string InstalledHelpFile(const std::string& programFolder);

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
    std::optional<sysinfo::UsageCount> FModuleUsage;
};

extern TMainForm* MainForm;

// Program entry, the same for every back end.

#include "forms/frmMain.h"
#include "platform/ui/application.h"

int main(int argc, char* argv[]) {
    if (!ui::Application->Initialize(argc, argv))
        return 2;
    ui::Application->SetTitle("Drovik DLL Info");
    // Lets the desktop match the window to the installed desktop entry.
    ui::Application->SetApplicationId("example.drovik.DrovikDLLInfo");
    ui::Application->CreateForm(MainForm);
    return ui::Application->Run();
}

// Program entry, the same for every back end.

#include "forms/frmMain.h"
#include "platform/ui/application.h"

#ifdef DROVIK_UI_QT
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#endif

#ifdef DROVIK_UI_QT
namespace {

// Without a display Qt stops with a message about its platform plugin; say
// what is missing instead.
bool HasDisplay() {
#if defined(__linux__) || defined(__unix__)
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
#else
    return true;
#endif
}

} // namespace
#endif

int main([[maybe_unused]] int argc, [[maybe_unused]] char* argv[]) {
#ifdef DROVIK_UI_QT
    if (!HasDisplay()) {
        std::fputs("Drovik DLL Info needs a graphical display, and none is set "
                   "(DISPLAY and WAYLAND_DISPLAY are empty).\n"
                   "Run it from a desktop session, or under a virtual one such as xvfb-run.\n",
                   stderr);
        return 2;
    }
    // Qt's application object must outlive every widget the forms make.
    QApplication platformApplication(argc, argv);
    // Lets the desktop match the window to the installed desktop entry.
    QGuiApplication::setDesktopFileName("example.drovik.DrovikDLLInfo");
#endif
    ui::Application->Initialize();
    ui::Application->SetTitle("Drovik DLL Info");
    ui::Application->CreateForm(MainForm);
    return ui::Application->Run();
}

// Entry of the widget tests: the forms need the application object, set up as
// the program sets it up.

#include "form_support.h"
#include "platform/ui/application.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char* argv[]) {
    ::testing::InitGoogleTest(&argc, argv);
    // The widget tests never need a real display (CTest also lists them
    // through this program, before any test environment applies).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Counts are shown with the locale's group separator; the expected texts
    // are the C locale's, whatever the machine is set to.
    qputenv("LC_ALL", "C.UTF-8");
    QApplication app(argc, argv);
    if (!ui::Application->Initialize(argc, argv))
        return 2;
    ui::Application->SetTitle("Drovik DLL Info");
    formtest::InstallWindowGuard();
    return RUN_ALL_TESTS();
}

// Entry of the form tests on the Win32 back end: the forms need the
// application object, set up as the program sets it up.

#include "../form_support.h"
#include "platform/ui/application.h"

#include <gtest/gtest.h>

int main(int argc, char* argv[]) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!ui::Application->Initialize(argc, argv))
        return 2;
    ui::Application->SetTitle("Drovik DLL Info");
    formtest::InstallWindowGuard();
    return RUN_ALL_TESTS();
}

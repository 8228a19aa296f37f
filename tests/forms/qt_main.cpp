// Entry of the widget tests: the forms need the application object, set up as
// the program sets it up.

#include "platform/vcl/application.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char* argv[]) {
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    vcl::Application->Initialize();
    vcl::Application->SetTitle("Drovik DLL Info");
    return RUN_ALL_TESTS();
}

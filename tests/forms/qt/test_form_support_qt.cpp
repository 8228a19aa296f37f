// The Qt side of the window guard: a modal Qt dialog that a test leaves open,
// outside any modal loop, fails the test and is closed with every other window.

#include "../form_support.h"

#include "support/fake_proc.h"
#include "sysinfo/procroot.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace formtest;

namespace {

void LeaveModalDialog() {
    auto* dialog = new QDialog(QApplication::activeWindow());
    dialog->setWindowTitle("Left behind");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->show();
    ProcessEvents();
    CloseLeftWindows();
}

TEST(WindowGuardQt, WhatATestLeavesOpenIsClosedAndAModalWindowFailsIt) {
    testsupport::FakeProc proc;
    sysinfo::SetProcRoot(proc.Root());
    // A widget of nobody's, shown and forgotten: closed without a failure.
    auto* stray = new QWidget;
    stray->setAttribute(Qt::WA_DeleteOnClose);
    stray->show();
    QPointer<QWidget> strayGone(stray);
    CloseLeftWindows();
    EXPECT_TRUE(strayGone.isNull());

    ShowAndWait(CreateMainForm());
    EXPECT_NONFATAL_FAILURE(LeaveModalDialog(), "\"Left behind\" was left open");
    EXPECT_FALSE(ModalWindowOpen());
    EXPECT_EQ(MainForm, nullptr);
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible()) << window->metaObject()->className();
}

} // namespace

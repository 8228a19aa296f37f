// The Qt side of the window guard: the windows a test leaves open, its own
// widgets and a dialog over the main form included, are closed.

#include "../form_support.h"

#include "support/fake_proc.h"
#include "sysinfo/procroot.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <gtest/gtest.h>

using namespace formtest;

namespace {

TEST(WindowGuardQt, WhatATestLeavesOpenIsClosed) {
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
    auto* dialog = new QDialog(QApplication::activeWindow());
    dialog->setWindowTitle("Left behind");
    dialog->show();
    ProcessEvents();
    CloseLeftWindows();
    EXPECT_EQ(MainForm, nullptr);
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible()) << window->metaObject()->className();
}

} // namespace

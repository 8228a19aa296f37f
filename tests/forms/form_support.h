#pragma once
// Helpers for driving the real forms on the offscreen platform.

#include "forms/frmMain.h"
#include "platform/shell/shell.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

class QWidget;

namespace formtest {

// Takes the web addresses the desktop would open, so that no browser starts,
// and the owner window each shell call named.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher();
    ~UrlCatcher() override;
    std::vector<QUrl> opened;
    std::vector<platform::HWND> owners;
    std::function<void(const QUrl&)> onOpen;

public slots:
    void open(const QUrl& url);
};

// Runs `answer` on the next modal window (message box or dialog) once it is
// shown; the code that opened it is blocked in its modal loop meanwhile.
// Several calls queue up in order.
void OnNextModal(std::function<void(QWidget* modal)> answer);
// Fails the test when queued answers were not used.
void ExpectNoPendingAnswers();
// Runs `action`, which must open no modal window: one that opens anyway fails
// the test and is closed, so that the test goes on instead of waiting in it.
void ExpectNoModal(const std::function<void()>& action, const std::string& what);

// A modal window that nobody answers would block its test for good: once one
// has waited this long, the watchdog fails the running test and closes it.
constexpr int kDefaultModalPatienceMs = 10000;
void SetModalPatience(int milliseconds);

// Ends what a test left behind, so that the next one starts clean: unused
// answers and a modal window still open fail the test; the main form is
// released and every window still shown is closed.
void CloseLeftWindows();
// Starts the modal watchdog and runs CloseLeftWindows after every test; the
// widget tests' main calls it once.
void InstallWindowGuard();

struct Box {
    QString title;
    QString text;
};
// Answers the next message box by pressing the button with this caption,
// recording what it showed into `seen`.
void AnswerBox(std::vector<Box>& seen, const QString& button);
QString BoxText(QWidget* box);
void ClickButton(QWidget* window, const QString& caption);
void CloseWindow(QWidget* window); // as the title bar's close box does

// Creates the main form the way the program does; released with ReleaseMainForm.
TMainForm* CreateMainForm();
void ReleaseMainForm();

// A test with the main form: StartMainForm creates it (shown, or not); the
// tear-down releases it and checks that every expected modal window came.
class MainFormFixture : public ::testing::Test {
protected:
    void StartMainForm(bool shown);
    void TearDown() override;
    TMainForm* form = nullptr;
};

// Rows of a list as text: caption and cells joined by "|".
std::vector<std::string> Rows(ui::TListView* list);
std::vector<std::string> Column(ui::TListView* list, int column);

// Lets queued work run (the lists announce new rows from the event loop).
void ProcessEvents();
// Runs the event loop until it has nothing to do and waits, as it does when a
// user action is over.
void LetTheApplicationIdle();

} // namespace formtest

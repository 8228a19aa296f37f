#include "form_support.h"

#include "platform/ui/qt/application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <deque>
#include <gtest/gtest.h>

namespace formtest {

namespace {
std::deque<std::function<void(QWidget*)>> answers;
QTimer* poller = nullptr;
// Guarded: the next box may be built at the address of the last one.
QPointer<QWidget> lastAnswered;

void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == lastAnswered || answers.empty())
        return;
    if (!modal->isVisible())
        return;
    lastAnswered = modal;
    auto answer = std::move(answers.front());
    answers.pop_front();
    answer(modal);
    if (answers.empty())
        poller->stop();
}

int patienceMs = kDefaultModalPatienceMs;
QTimer* watchdog = nullptr;
QPointer<QWidget> waiting;
QElapsedTimer waitingSince;

std::string Describe(QWidget* window) {
    std::string text = "\"" + window->windowTitle().toStdString() + "\"";
    const QString message = BoxText(window);
    if (!message.isEmpty())
        text += " saying \"" + message.toStdString() + "\"";
    return text;
}

// Runs from the event loop of whatever modal window is open, so the failure
// goes to the test that opened it.
void Watch() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) {
        waiting = nullptr;
        return;
    }
    if (modal != waiting) {
        waiting = modal;
        waitingSince.start();
        return;
    }
    if (waitingSince.elapsed() < patienceMs)
        return;
    waiting = nullptr;
    ADD_FAILURE() << "the modal window " << Describe(modal) << " was not answered within "
                  << patienceMs << " ms; closing it";
    modal->close();
}

class WindowGuard : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        CloseLeftWindows();
        SetModalPatience(kDefaultModalPatienceMs);
    }
};
} // namespace

UrlCatcher::UrlCatcher() {
    QDesktopServices::setUrlHandler("http", this, "open");
    QDesktopServices::setUrlHandler("https", this, "open");
    platform::SetShellOwnerObserver([this](platform::HWND owner) { owners.push_back(owner); });
}

UrlCatcher::~UrlCatcher() {
    platform::SetShellOwnerObserver({});
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("https");
}

void UrlCatcher::open(const QUrl& url) {
    opened.push_back(url);
    if (onOpen)
        onOpen(url);
}

void OnNextModal(std::function<void(QWidget*)> answer) {
    if (!poller) {
        poller = new QTimer(qApp);
        poller->setInterval(5);
        QObject::connect(poller, &QTimer::timeout, Poll);
    }
    lastAnswered = nullptr;
    answers.push_back(std::move(answer));
    poller->start();
}

void ExpectNoPendingAnswers() {
    EXPECT_TRUE(answers.empty()) << answers.size() << " expected modal window(s) never shown";
    answers.clear();
    if (poller)
        poller->stop();
}

void SetModalPatience(int milliseconds) {
    patienceMs = milliseconds;
}

void CloseLeftWindows() {
    ExpectNoPendingAnswers();
    // Closing a modal window ends its loop only once control gets back to
    // it; one that stays open is reported once and hidden.
    for (int round = 0; round < 10; ++round) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        ADD_FAILURE() << "the modal window " << Describe(modal) << " was left open";
        modal->close();
        if (modal->isVisible())
            modal->hide();
        ProcessEvents();
    }
    if (MainForm)
        ReleaseMainForm();
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && !window->parentWidget())
            window->close();
    ProcessEvents();
    waiting = nullptr;
}

void InstallWindowGuard() {
    watchdog = new QTimer(qApp);
    watchdog->setInterval(50);
    QObject::connect(watchdog, &QTimer::timeout, Watch);
    watchdog->start();
    // Test ends reach the listeners in reverse order: appended after the
    // printer, the guard runs before it, so that a failure found here is
    // printed as the test's own and the test is reported as failed.
    ::testing::UnitTest::GetInstance()->listeners().Append(new WindowGuard);
}

void ExpectNoModal(const std::function<void()>& action, const std::string& what) {
    const std::size_t queued = answers.size();
    OnNextModal([what](QWidget* modal) {
        ADD_FAILURE() << what << ": opened " << modal->windowTitle().toStdString();
        CloseWindow(modal);
    });
    action();
    ProcessEvents();
    if (answers.size() > queued)
        answers.pop_back();
    if (answers.empty() && poller)
        poller->stop();
}

QString BoxText(QWidget* box) {
    auto* label = box->findChild<QLabel*>("Message");
    return label ? label->text() : QString();
}

void ClickButton(QWidget* window, const QString& caption) {
    for (auto* button : window->findChildren<QAbstractButton*>())
        if (button->text() == caption) {
            button->click();
            return;
        }
    ADD_FAILURE() << "no button " << caption.toStdString() << " on "
                  << window->windowTitle().toStdString();
}

void AnswerBox(std::vector<Box>& seen, const QString& button) {
    OnNextModal([&seen, button](QWidget* box) {
        seen.push_back({box->windowTitle(), BoxText(box)});
        ClickButton(box, button);
    });
}

void CloseWindow(QWidget* window) {
    window->close();
}

TMainForm* CreateMainForm() {
    ui::Application->CreateForm(MainForm);
    ProcessEvents();
    return MainForm;
}

void ReleaseMainForm() {
    ui::Application->ReleaseMainForm();
    MainForm = nullptr;
    ProcessEvents();
}

void MainFormFixture::StartMainForm(bool shown) {
    form = CreateMainForm();
    if (shown) {
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    }
}

void MainFormFixture::TearDown() {
    ReleaseMainForm();
    ExpectNoPendingAnswers();
}

std::vector<std::string> Rows(ui::TListView* list) {
    std::vector<std::string> rows;
    for (int i = 0; i < list->Items()->Count(); ++i) {
        const ui::TListItem* item = list->Items()->Item(i);
        std::string row = item->Caption();
        for (std::size_t c = 0; c < item->SubItems().Count(); ++c)
            row += "|" + item->SubItems()[c];
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> Column(ui::TListView* list, int column) {
    std::vector<std::string> cells;
    for (int i = 0; i < list->Items()->Count(); ++i)
        cells.push_back(list->Items()->Item(i)->ColumnText(column));
    return cells;
}

void ProcessEvents() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void LetTheApplicationIdle() {
    // A loop with only a timer to wait for: it runs dry and waits, as the
    // program's loop does between two user actions.
    QEventLoop loop;
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace formtest

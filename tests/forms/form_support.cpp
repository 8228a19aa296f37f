#include "form_support.h"

#include "platform/vcl/application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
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
} // namespace

UrlCatcher::UrlCatcher() {
    QDesktopServices::setUrlHandler("http", this, "open");
    QDesktopServices::setUrlHandler("https", this, "open");
}

UrlCatcher::~UrlCatcher() {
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
    vcl::Application->CreateForm(MainForm);
    ProcessEvents();
    return MainForm;
}

void ReleaseMainForm() {
    vcl::Application->ReleaseMainForm();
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

std::vector<std::string> Rows(vcl::TListView* list) {
    std::vector<std::string> rows;
    for (int i = 0; i < list->Items()->Count(); ++i) {
        const vcl::TListItem* item = list->Items()->Item(i);
        std::string row = item->Caption();
        for (std::size_t c = 0; c < item->SubItems().Count(); ++c)
            row += "|" + item->SubItems()[c];
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> Column(vcl::TListView* list, int column) {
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

} // namespace formtest

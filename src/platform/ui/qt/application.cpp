#include "platform/ui/qt/application.h"

#include "platform/ui/dialogs.h"
#include "platform/ui/qt/form.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <algorithm>
#include <stdexcept>

namespace ui {

namespace {
TApplication theApplication;
}
TApplication* const Application = &theApplication;

void TApplication::Initialize() {
    // The library's forms close and free themselves; the loop ends when the
    // main form closes, not when the last window does (a modal box may be last).
    QApplication::setQuitOnLastWindowClosed(false);
}

void TApplication::SetTitle(const std::string& title) {
    title_ = title;
    QApplication::setApplicationName(Str(title));
    // No display name: Qt would append it to every window title on X11.
}

void TApplication::Adopt(std::unique_ptr<TForm> form) {
    TForm* created = form.get();
    if (!mainForm_)
        mainForm_ = std::move(form);
    else
        created->setParent(mainForm_.get(), created->windowFlags());
    created->AfterConstruction();
}

int TApplication::Run() {
    if (!mainForm_)
        return 0;
    QObject::connect(mainForm_.get(), &TForm::Closed, qApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    mainForm_->show();
    const int code = QApplication::exec();
    ReleaseMainForm();
    return code;
}

void TApplication::ReleaseMainForm() {
    mainForm_.reset();
}

QString TApplication::ExceptionText(const std::string& message) {
    return FromNarrow(ui::ExceptionText(message));
}

void TApplication::ShowException(const std::exception& error) {
    ShowMsgDlgBox(ErrorBox(title_, error.what()));
}

void TApplication::DoApplicationIdle() {
    // A handler may free a form, and with it its events: walk a copy and skip
    // the ones that went meanwhile.
    const std::vector<TApplicationEvents*> events = events_;
    for (TApplicationEvents* e : events)
        if (std::find(events_.begin(), events_.end(), e) != events_.end() && e->OnIdle)
            Dispatch([e] { e->OnIdle(e); });
}

void TApplication::AddEvents(TApplicationEvents* events) {
    events_.push_back(events);
    // The dispatcher announces that the loop is about to wait: Qt's moment of
    // the message queue running empty.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher != nullptr && dispatcher != idleSource_) {
        idleSource_ = dispatcher;
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher,
                         [this] { DoApplicationIdle(); });
    }
}

void TApplication::RemoveEvents(TApplicationEvents* events) {
    std::erase(events_, events);
}

TApplicationEvents::TApplicationEvents(QObject* owner) : QObject(owner) {
    Application->AddEvents(this);
}

TApplicationEvents::~TApplicationEvents() {
    Application->RemoveEvents(this);
}

} // namespace ui

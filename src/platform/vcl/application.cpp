#include "platform/vcl/application.h"

#include "platform/vcl/dialogs.h"
#include "platform/vcl/form.h"

#include <QApplication>
#include <stdexcept>

namespace vcl {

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
    QString text = FromNarrow(message);
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        text += '.';
    return text;
}

void TApplication::ShowException(const std::exception& error) {
    ErrorBox(Str(title_), ExceptionText(error.what()));
}

} // namespace vcl

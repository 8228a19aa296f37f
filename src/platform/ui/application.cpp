#include "platform/ui/application.h"

#include "platform/ui/backend.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/dispatch.h"
#include "platform/ui/forms.h"

#include <algorithm>

namespace ui {

namespace {
TApplication theApplication;
}
TApplication* const Application = &theApplication;

bool TApplication::Initialize(int& argc, char** argv) {
    return InstallBackend(argc, argv);
}

void TApplication::SetApplicationId(const std::string& id) {
    Backend().SetApplicationId(id);
}

void TApplication::SetTitle(const std::string& title) {
    title_ = title;
    Backend().SetApplicationTitle(title);
}

void TApplication::Adopt(std::unique_ptr<TForm> form) {
    TForm* created = form.get();
    if (!mainForm_)
        mainForm_ = std::move(form);
    else
        form.release(); // owned by the main form
    created->AfterConstruction();
}

int TApplication::Run() {
    if (!mainForm_)
        return 0;
    // The loop ends when the main form closes, not when the last window does
    // (a modal box may be last).
    mainForm_->OnClosed = [](TObject*) { Backend().QuitMessageLoop(); };
    mainForm_->Show();
    const int code = Backend().RunMessageLoop();
    ReleaseMainForm();
    Backend().Shutdown();
    return code;
}

void TApplication::Terminate() {
    Backend().QuitMessageLoop();
}

void TApplication::ReleaseMainForm() {
    mainForm_.reset();
}

void TApplication::ShowException(const std::exception& error) {
    ShowMsgDlgBox(ErrorBox(title_, error.what()));
}

void HandleException(const std::exception& error) {
    Application->ShowException(error);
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
    if (events_.empty())
        Backend().SetIdleHandler([this] { DoApplicationIdle(); });
    events_.push_back(events);
}

void TApplication::RemoveEvents(TApplicationEvents* events) {
    std::erase(events_, events);
}

TApplicationEvents::TApplicationEvents(TComponent* owner) : TComponent(owner) {
    Application->AddEvents(this);
}

TApplicationEvents::~TApplicationEvents() {
    Application->RemoveEvents(this);
}

} // namespace ui

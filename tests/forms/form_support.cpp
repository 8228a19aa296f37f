// The back-end-free part of the form tests' support: what a modal window
// shows, the queue of answers to the modal windows a test expects, and the
// watchdog over those that nobody answers.

#include "form_support.h"
#include "form_support_backend.h"

#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"

#include <chrono>
#include <deque>

namespace formtest {

namespace {

std::deque<std::function<void(Modal&)>> answers;
// How many answers have run, so that one queued behind others can be found.
std::size_t answersTaken = 0;
std::unique_ptr<backend::Ticker> poller;
// The form answered last: the same window is answered once. Its alive flag
// tells it from a later form built at the same address.
const ui::TForm* lastAnswered = nullptr;
ui::TAlive lastAnsweredAlive;

// The modal form whose loop runs innermost, once it is on the screen.
ui::TForm* ShownModalForm() {
    ui::TForm* form = ui::InnermostModalForm();
    return form && IsShown(form) ? form : nullptr;
}

Modal Describe(ui::TForm* form) {
    Modal modal;
    modal.form = form;
    modal.title = backend::WindowText(form);
    if (auto* box = dynamic_cast<ui::TMessageForm*>(form)) {
        modal.text = backend::WindowText(box->Message());
        for (const ui::TBitBtn* button : box->Buttons())
            modal.buttons.push_back(backend::WindowText(button));
    }
    return modal;
}

// The window as a failure names it: its title, and a message box's message.
std::string Described(ui::TForm* form) {
    const Modal modal = Describe(form);
    std::string text = "\"" + modal.title + "\"";
    if (!modal.text.empty())
        text += " saying \"" + modal.text + "\"";
    return text;
}

void Poll() {
    ui::TForm* form = ShownModalForm();
    if (!form || answers.empty() || (lastAnsweredAlive && lastAnswered == form))
        return;
    lastAnswered = form;
    lastAnsweredAlive = form->Alive();
    auto answer = std::move(answers.front());
    answers.pop_front();
    ++answersTaken;
    Modal described = Describe(form);
    answer(described);
    if (answers.empty() && poller)
        poller->Stop();
}

int patienceMs = kDefaultModalPatienceMs;
std::unique_ptr<backend::Ticker> watchdog;
const ui::TForm* waiting = nullptr;
ui::TAlive waitingAlive;
std::chrono::steady_clock::time_point waitingSince;

// Runs from the event loop of whatever modal window is open, so the failure
// goes to the test that opened it.
void Watch() {
    ui::TForm* form = ShownModalForm();
    if (!form) {
        waiting = nullptr;
        return;
    }
    if (form != waiting || !waitingAlive) {
        waiting = form;
        waitingAlive = form->Alive();
        waitingSince = std::chrono::steady_clock::now();
        return;
    }
    if (std::chrono::steady_clock::now() - waitingSince < std::chrono::milliseconds(patienceMs))
        return;
    waiting = nullptr;
    ADD_FAILURE() << "the modal window " << Described(form) << " was not answered within "
                  << patienceMs << " ms; closing it";
    backend::RequestClose(form);
}

class WindowGuard : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        CloseLeftWindows();
        SetModalPatience(kDefaultModalPatienceMs);
    }
};

} // namespace

// --- Modal windows --------------------------------------------------------------

void OnNextModal(std::function<void(Modal&)> answer) {
    if (!poller)
        poller = backend::MakeTicker(5, Poll);
    lastAnswered = nullptr;
    lastAnsweredAlive = {};
    answers.push_back(std::move(answer));
    poller->Start();
}

void ExpectNoPendingAnswers() {
    EXPECT_TRUE(answers.empty()) << answers.size() << " expected modal window(s) never shown";
    answers.clear();
    if (poller)
        poller->Stop();
}

void ExpectNoModal(const std::function<void()>& action, const std::string& what) {
    const std::size_t queued = answers.size();
    const std::size_t takenBefore = answersTaken;
    OnNextModal([what](Modal& modal) {
        ADD_FAILURE() << what << ": opened " << modal.title;
        CloseModal(modal);
    });
    action();
    ProcessEvents();
    // The answers queued before this one may have been used by the action:
    // this one has moved up by as many, and unless it ran, it goes.
    const std::size_t taken = answersTaken - takenBefore;
    if (taken <= queued && queued - taken < answers.size())
        answers.erase(answers.begin() + static_cast<std::ptrdiff_t>(queued - taken));
    if (answers.empty() && poller)
        poller->Stop();
}

namespace {
// The button among the control's children and theirs that shows `caption`.
ui::TButtonControl* ButtonShowing(const ui::TWinControl* parent, const std::string& caption) {
    for (int i = 0; i < parent->ControlCount(); ++i) {
        auto* child = dynamic_cast<ui::TWinControl*>(parent->Controls(i));
        if (!child)
            continue;
        if (auto* button = dynamic_cast<ui::TButtonControl*>(child);
            button && backend::WindowText(button) == caption)
            return button;
        if (ui::TButtonControl* inner = ButtonShowing(child, caption))
            return inner;
    }
    return nullptr;
}
} // namespace

void PressButton(Modal& modal, const std::string& caption) {
    if (ui::TButtonControl* button = ButtonShowing(modal.form, caption))
        backend::Press(button);
    else
        ADD_FAILURE() << "no button " << caption << " on " << modal.title;
}

void CloseModal(Modal& modal) {
    backend::RequestClose(modal.form);
}

bool ModalWindowOpen() {
    return ui::InnermostModalForm() != nullptr;
}

void SetModalPatience(int milliseconds) {
    patienceMs = milliseconds;
}

void CloseLeftWindows() {
    ExpectNoPendingAnswers();
    // Closing a modal window ends its loop only once control gets back to
    // it; one that stays open is reported once and hidden.
    for (int round = 0; round < 10; ++round) {
        ui::TForm* form = ui::InnermostModalForm();
        if (!form)
            break;
        ADD_FAILURE() << "the modal window " << Described(form) << " was left open";
        backend::RequestClose(form);
        ProcessEvents();
    }
    if (MainForm)
        ReleaseMainForm();
    backend::CloseShownWindows();
    ProcessEvents();
    waiting = nullptr;
}

void InstallWindowGuard() {
    backend::PrepareScreen();
    watchdog = backend::MakeTicker(50, Watch);
    watchdog->Start();
    // Test ends reach the listeners in reverse order: appended after the
    // printer, the guard runs before it, so that a failure found here is
    // printed as the test's own and the test is reported as failed.
    ::testing::UnitTest::GetInstance()->listeners().Append(new WindowGuard);
}

void AnswerBox(std::vector<Box>& seen, const std::string& button) {
    OnNextModal([&seen, button](Modal& box) {
        seen.push_back({box.title, box.text});
        PressButton(box, button);
    });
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
    if (shown)
        ShowAndWait(form);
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

} // namespace formtest

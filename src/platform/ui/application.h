#pragma once
// The application object: title, main form, message loop, idle events and
// the default error box for an error that escapes an event handler.

#include "platform/ui/component.h"

#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class TForm;
class TApplicationEvents;

class TApplication {
public:
    // Installs the back end, with the platform's application made from the
    // command line where there is none yet; false when the program cannot show
    // windows here (what is missing has been said on standard error).
    bool Initialize(int& argc, char** argv);

    void SetTitle(const std::string& title);
    // The name the desktop knows the program by (on Linux its desktop entry).
    void SetApplicationId(const std::string& id);
    const std::string& Title() const { return title_; }

    // Builds the form from its layout, runs its OnCreate and, for the first form
    // created, makes it the main form, which the application owns.
    template <class T> void CreateForm(T*& reference) {
        auto form = std::make_unique<T>(mainForm_.get());
        reference = form.get();
        Adopt(std::move(form));
    }
    TForm* MainForm() const { return mainForm_.get(); }

    // Shows the main form and runs the message loop until it has closed.
    int Run();
    // Ends the message loop once the event that runs now is over.
    void Terminate();

    // The default error box: the message, a full stop added when its last
    // character has a higher code than ".", under the title, error icon, OK.
    void ShowException(const std::exception& error);

    // Destroys the main form (the end of the run, or a test's tear-down).
    void ReleaseMainForm();

    // Runs the OnIdle of every TApplicationEvents. The message loop calls it
    // whenever it has nothing more to do and is about to wait for input.
    void DoApplicationIdle();

private:
    friend class TApplicationEvents;
    void Adopt(std::unique_ptr<TForm> form);
    void AddEvents(TApplicationEvents* events);
    void RemoveEvents(TApplicationEvents* events);

    std::string title_;
    std::unique_ptr<TForm> mainForm_;
    std::vector<TApplicationEvents*> events_;
};

// The application's events for a form that wants them: placed on the form,
// it takes part while the form exists.
class TApplicationEvents : public TComponent {
public:
    explicit TApplicationEvents(TComponent* owner);
    ~TApplicationEvents() override;

    // The message loop has handled everything that was waiting: the user's
    // last action, with all the events it caused, is over.
    TNotifyEvent OnIdle;
};

extern TApplication* const Application;

} // namespace ui

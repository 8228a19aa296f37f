#pragma once
// What each back end's part of the form tests' support gives the shared part:
// a modal window is a form of the layer, and the shared part knows which one
// runs its loop innermost; the back end only tells what a window shows,
// closes and presses as a user would, and ticks from the event loop.

#include "platform/ui/forms.h"
#include "platform/ui/stdctrls.h"

#include <functional>
#include <memory>
#include <string>

namespace formtest::backend {

// The text the platform shows for a control's window: a form's title, a
// button's caption, a static text's message.
std::string WindowText(const ui::TWinControl* control);
// Asks the form to close as the title bar's close box does; from within its
// modal loop, so it may close only once control is back in that loop.
void RequestClose(ui::TForm* form);
// Presses the button as a click on it does.
void Press(ui::TButtonControl* button);
// Closes every window of the forms that is still shown.
void CloseShownWindows();
// Makes the screen ready for the tests' input, once before the first test.
void PrepareScreen();

// Runs `tick` every `intervalMs` milliseconds from the event loop, between
// Start and Stop.
class Ticker {
public:
    virtual ~Ticker() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
};
std::unique_ptr<Ticker> MakeTicker(int intervalMs, std::function<void()> tick);

} // namespace formtest::backend

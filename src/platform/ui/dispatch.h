#pragma once
// The one way in from a back end. Every call a platform's event makes into the
// layer (the mouse, keys, a list's selection or header, a close box, a button,
// an action, work posted to the loop) runs its handler through Dispatch, so an
// error that escapes it goes to the application's default error box and the
// program goes on, whichever back end reported the event. The entries do this
// themselves: a back end calls them plainly.

#include <exception>
#include <stdexcept>
#include <utility>

namespace ui {

// Shows an error that escaped an event handler in the application's default
// error box.
void HandleException(const std::exception& error);

template <class F> void Dispatch(F&& handler) {
    try {
        std::forward<F>(handler)();
    } catch (const std::exception& error) {
        HandleException(error);
    } catch (...) {
        HandleException(std::runtime_error("Unknown error"));
    }
}

// The same for an entry that answers the platform: `failed` when the handler
// raised an error.
template <class R, class F> R Dispatch(R failed, F&& handler) {
    R answer = failed;
    Dispatch([&] { answer = std::forward<F>(handler)(); });
    return answer;
}

} // namespace ui

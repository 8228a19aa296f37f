#pragma once
// The application's message loop: one pump for the program's run, its modal
// windows and the tests, which previews keys for the window's shortcuts and
// the dialog manager, runs the work posted to it and idles when the queue
// runs dry.

#include "platform/ui/win32/types.h"

#include <functional>

namespace ui::win32 {

// Makes the window that posted work comes through, once at start-up.
void CreatePostWindow();

// Runs the message loop until `done` says so or the program quits (the quit
// is left queued for an outer loop, which ends on it too).
void RunLoop(const std::function<bool()>& done);
// Runs what the message queue holds now, as the loop would, and returns (for
// tests, which drive the windows with posted input).
void ProcessMessages();
// Runs the message loop for the modal `window` until `done` says so or the
// program quits: the program's other windows take no input meanwhile.
void RunModalLoop(HWND window, const std::function<bool()>& done);
// The modal window that has the user now (a modal form or a message box).
HWND ActiveModalWindow();

// Runs `work` once the message that runs now is over.
void PostWork(std::function<void()> work);
// `idle` runs whenever the loop has nothing more to do and is about to wait.
void SetIdleHandler(std::function<void()> idle);

} // namespace ui::win32

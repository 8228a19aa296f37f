#pragma once
// Helpers for driving the real forms as a user would, written against the
// component layer only: each back end implements them with its own input
// (Qt's test events on the offscreen platform; the Win32 messages under Wine),
// so the same tests run on either.

#include "forms/frmMain.h"
#include "platform/shell/shell.h"
#include "platform/ui/buttons.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace formtest {

// Keys by their Windows virtual-key codes (the names the layer uses).
enum Key : int {
    kBack = 0x08,
    kTab = 0x09,
    kReturn = 0x0D,
    kEscape = 0x1B,
    kSpace = 0x20,
    kHome = 0x24,
    kLeft = 0x25,
    kUp = 0x26,
    kRight = 0x27,
    kDown = 0x28,
    kDelete = 0x2E,
    kF2 = 0x71,
    kF5 = 0x74,
    kAlt = 0x12,
    kEnd = 0x23,
    // Letters are their capital's code ('A' .. 'Z').
};
// Modifiers held with a key.
enum Mod : unsigned { kNoMod = 0, kShiftMod = 1, kCtrlMod = 2, kAltMod = 4, kKeypadMod = 8 };

// --- Input --------------------------------------------------------------------

// A key pressed and released while `target` has the keyboard focus (the
// focus is put there first).
void KeyClick(ui::TWinControl* target, int key, unsigned mods = kNoMod);
// The same on whatever has the focus now (a menu, an in-place editor).
void KeyClickFocused(int key, unsigned mods = kNoMod);
// Typed text (letters of any script, digits, spaces) into whatever has the focus.
void TypeText(const std::string& utf8);
// A key held down: the press, `repeats` auto-repeated presses, the release;
// `whileHeld` runs after each press.
void HoldKey(ui::TWinControl* target, int key, int repeats,
             const std::function<void()>& whileHeld = {});

// The mouse on a control, in its own coordinates; a graphic control gets it
// through its parent's window, as on the screen.
void MousePress(ui::TControl* control, int x, int y, ui::TMouseButton button = ui::mbLeft);
void MouseMove(ui::TControl* control, int x, int y, bool leftHeld = false);
void MouseRelease(ui::TControl* control, int x, int y, ui::TMouseButton button = ui::mbLeft);
void MouseClick(ui::TControl* control, int x, int y, ui::TMouseButton button = ui::mbLeft);
// The second press of a double click (the platform's double-click event); the
// first press and release are MousePress and MouseRelease.
void MouseDoubleClick(ui::TControl* control, int x, int y, ui::TMouseButton button = ui::mbLeft);
// The pointer comes onto / goes off a window or graphic control.
void MouseEnter(ui::TControl* control);
void MouseLeave(ui::TControl* control);

// List views: a click in the middle of a row's first cell, a double click
// there, a click on a column header.
void ClickRow(ui::TListView* list, int row);
void DoubleClickRow(ui::TListView* list, int row, ui::TMouseButton button = ui::mbLeft);
void ClickHeader(ui::TListView* list, int column);
// The in-place editor of a caption: whether one is open, and its text.
bool Editing(ui::TListView* list);
std::string EditorText(ui::TListView* list);
// What the focused control is (nullptr: none of the layer's, e.g. a menu).
ui::TWinControl* FocusedControl();
// Auto-repeated presses of a key held down since before (its first press went
// elsewhere), sent to `target`, the control the keyboard is on; no release.
void RepeatKey(ui::TWinControl* target, int key, int repeats);

// --- Windows --------------------------------------------------------------------

// Shows the form and waits until the platform has put it on the screen.
void ShowAndWait(ui::TForm* form);
bool IsShown(const ui::TForm* form);

// A modal window as a test sees it: a form, a message box among them. The
// texts are what its windows show.
struct Modal {
    std::string title;
    std::string text;                 // a message box's message; "" for another form
    std::vector<std::string> buttons; // a message box's buttons, left to right
    ui::TForm* form = nullptr;
};
// Runs `answer` on the next modal window once it is shown; the code that
// opened it is blocked in its modal loop meanwhile. Several calls queue up.
void OnNextModal(std::function<void(Modal& modal)> answer);
// Fails the test when queued answers were not used.
void ExpectNoPendingAnswers();
// Runs `action`, which must open no modal window: one that opens anyway fails
// the test and is closed, so that the test goes on instead of waiting in it.
void ExpectNoModal(const std::function<void()>& action, const std::string& what);
// Presses the button with this caption in a modal window.
void PressButton(Modal& modal, const std::string& caption);
// A key on the modal window as a whole (Enter, Escape, Space on its focus).
void KeyOnModal(Modal& modal, int key, unsigned mods = kNoMod);
// Closes the window as the title bar's close box does.
void CloseModal(Modal& modal);
void CloseWindow(ui::TForm* form);
// Whether a modal window is open now.
bool ModalWindowOpen();
// The user drags the window's border until its client area has this size (or
// as near as the window lets it get); the layout has followed on return.
void ResizeWindow(ui::TForm* form, int clientWidth, int clientHeight);

struct Box {
    std::string title;
    std::string text;
};
// Answers the next message box by pressing the button with this caption,
// recording what it showed into `seen`.
void AnswerBox(std::vector<Box>& seen, const std::string& button);

// A modal window that nobody answers would block its test for good: once one
// has waited this long, the watchdog fails the running test and closes it.
constexpr int kDefaultModalPatienceMs = 10000;
void SetModalPatience(int milliseconds);

// Ends what a test left behind, so that the next one starts clean: unused
// answers and a modal window still open fail the test; the main form is
// released and every window still shown is closed.
void CloseLeftWindows();
// Starts the modal watchdog and runs CloseLeftWindows after every test; the
// widget tests' main calls it once.
void InstallWindowGuard();
// Waits until the form is the active window, the one the keyboard goes to;
// false when it does not become so in time.
bool WaitUntilActive(ui::TForm* form);
// The tooltip the user sees once the pointer has rested at (x, y) of the
// control (a graphic control's through its parent's window); "" when none
// shows.
std::string TooltipAt(ui::TControl* control, int x, int y);
// The size of the picture a push button shows beside its caption; 0 by 0
// when it shows none.
ui::TSize ButtonPictureSize(ui::TBitBtn* button);

// --- Assistive technology ---------------------------------------------------------
// A child of a window as assistive technology finds it, through the platform's
// own interface: Qt's accessible interfaces, which AT-SPI serves; on Windows
// the window's accessible object, from AccessibleObjectFromWindow.
struct AccessibleChild {
    std::string name;
    std::string description;
    // "push button", "static text", "link", "graphic", "separator", "pane";
    // "window" for a child window (its own object); else the platform's number.
    std::string role;
    bool disabled = false, invisible = false, hot = false, pressed = false, linked = false;
    ui::TRect bounds; // in the window's client coordinates
};
std::vector<AccessibleChild> AccessibleChildrenOf(ui::TWinControl* window);

// --- The shell ------------------------------------------------------------------

// Takes the shell calls, so that no browser starts: the document each call
// passed, as the program passed it, and the owner window it named. Completing
// an address is the shell's: on Linux `desktop` has what the desktop was
// handed; the Windows shell gives nothing back.
class UrlCatcher {
public:
    UrlCatcher();
    ~UrlCatcher();
    UrlCatcher(const UrlCatcher&) = delete;
    UrlCatcher& operator=(const UrlCatcher&) = delete;
    std::vector<std::string> opened;
    std::vector<platform::HWND> owners;
    std::vector<std::string> desktop;
    // Runs on each call, with its document, before the shell opens it.
    std::function<void(const std::string&)> onOpen;
};

// --- The main form --------------------------------------------------------------

// Creates the main form the way the program does; released with ReleaseMainForm.
TMainForm* CreateMainForm();
void ReleaseMainForm();

// A test with the main form: StartMainForm creates it (shown, or not); the
// tear-down releases it and checks that every expected modal window came.
class MainFormFixture : public ::testing::Test {
protected:
    void StartMainForm(bool shown);
    void TearDown() override;
    TMainForm* form = nullptr;
};

// Rows of a list as text: caption and cells joined by "|".
std::vector<std::string> Rows(ui::TListView* list);
std::vector<std::string> Column(ui::TListView* list, int column);

// Lets queued work run (the lists announce new rows from the event loop).
void ProcessEvents();
// Runs the event loop until it has nothing to do and waits, as it does when a
// user action is over.
void LetTheApplicationIdle();

} // namespace formtest

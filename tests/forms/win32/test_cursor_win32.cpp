// The cursor over the drawn controls on Win32: the system asks a window for
// its cursor (WM_SETCURSOR) before it posts the move that brought the pointer
// there, so the answer must be the one of the point under the pointer then,
// not of the last move the window has seen.

#include "../form_support.h"

#include "forms/frmAbout.h"
#include "platform/ui/win32/backend.h"
#include "support/fake_proc.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

using namespace formtest;

namespace {

// The window a control's mouse goes to and the control's place in it.
HWND WindowOf(ui::TControl* control, int& x, int& y) {
    if (auto* window = dynamic_cast<ui::TWinControl*>(control))
        return ui::win32::HandleOf(window);
    x += control->Left();
    y += control->Top();
    return ui::win32::HandleOf(control->Parent());
}

// The system's pointer is put at (x, y) of the control and its window is
// asked for the cursor there, as the system asks first; the window hears of
// no move meanwhile (no message is taken from the queue).
std::string CursorAt(ui::TControl* control, int x, int y) {
    HWND window = WindowOf(control, x, y);
    if (!window)
        return "no window";
    POINT at{x, y};
    ClientToScreen(window, &at);
    SetCursorPos(at.x, at.y);
    for (int i = 0; i < 100; ++i) {
        POINT now{};
        GetCursorPos(&now);
        if (now.x == at.x && now.y == at.y)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    const HCURSOR shown = GetCursor();
    if (shown == LoadCursorW(nullptr, IDC_HAND))
        return "hand";
    if (shown == LoadCursorW(nullptr, IDC_SIZENS))
        return "vertical split";
    if (shown == LoadCursorW(nullptr, IDC_ARROW))
        return "arrow";
    return "another cursor";
}

class CursorTest : public MainFormFixture {
protected:
    void SetUp() override {
        proc.Use();
        StartMainForm(true);
    }
    void TearDown() override {
        // Back to the screen's corner, off the tests' windows.
        SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
        MainFormFixture::TearDown();
    }
    testsupport::FakeProc proc;
};

TEST_F(CursorTest, TheFirstMoveOntoOrOffADrawnControlShowsItsCursor) {
    TAboutForm box(form);
    ShowAndWait(&box);
    struct Case {
        const char* name;
        ui::TControl* control;
        const char* cursor;
    };
    const Case cases[] = {
        {"the link", box.LinkLabel2, "hand"},
        {"the banner", box.LinkImage1, "hand"},
        {"the splitter", form->Splitter1, "vertical split"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Onto it from a point of its window where no control is, and back.
        MouseMove(c.control->Parent(), 1, 1);
        EXPECT_EQ(CursorAt(c.control, 2, 2), c.cursor) << "the first move onto it";
        MouseMove(c.control, 2, 2);
        EXPECT_EQ(CursorAt(c.control->Parent(), 1, 1), "arrow") << "the first move off it";
    }
}

} // namespace

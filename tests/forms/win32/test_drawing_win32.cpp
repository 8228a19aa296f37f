// What the system's own controls draw for the forms on Win32, read back from
// their windows: the status bar's size grip after the window grows.

#include "../form_support.h"

#include "platform/ui/forms.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/win32/backend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace formtest;

namespace {

// What a window shows in a rectangle of its client area, as 0xRRGGBB.
struct Shot {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

Shot Read(HWND window, const RECT& area) {
    Shot shot;
    shot.width = area.right - area.left;
    shot.height = area.bottom - area.top;
    if (shot.width <= 0 || shot.height <= 0)
        return {};
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = shot.width;
    info.bmiHeader.biHeight = -shot.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC dc = GetDC(window);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const bool copied =
        BitBlt(memory, 0, 0, shot.width, shot.height, dc, area.left, area.top, SRCCOPY) != FALSE;
    GdiFlush();
    if (copied && bits) {
        const auto* from = static_cast<const std::uint32_t*>(bits);
        shot.pixels.assign(from, from + shot.width * shot.height);
        for (std::uint32_t& pixel : shot.pixels)
            pixel &= 0xFFFFFF;
    }
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
    ReleaseDC(window, dc);
    if (!copied)
        return {};
    return shot;
}

// --- The status bar's size grip -----------------------------------------------------

// The grip is drawn in the bar's last few pixels of each of its last rows.
constexpr int kGrip = 16;

// How many pixels of the square of the grip's size that ends at `right` are
// not what the bar shows in the same row halfway along: its background, and
// the lines of its border.
int MarksBefore(const Shot& bar, int right) {
    int marks = 0;
    for (int y = std::max(0, bar.height - kGrip); y < bar.height; ++y)
        for (int x = std::max(0, right - kGrip); x < right; ++x)
            marks += bar.At(x, y) != bar.At(bar.width / 2, y);
    return marks;
}

// Widened, the window shows one grip, at the bar's new end; maximised, where
// it cannot be sized, none. Where the old one was is the bar's background again.
TEST(Win32Drawing, StatusBarShowsNoGripWhereItEndedBeforeTheWindowGrew) {
    const struct {
        const char* how;
        void (*grow)(ui::TForm&);
        bool gripAtEnd;
    } cases[] = {
        {"widened", [](ui::TForm& form) { ResizeWindow(&form, 520, 160); }, true},
        {"maximised",
         [](ui::TForm& form) { ShowWindow(ui::win32::HandleOf(&form), SW_MAXIMIZE); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        ui::TForm host(nullptr);
        host.SetClientSize(320, 160);
        auto* bar = new ui::TStatusBar(&host, "StatusBar1");
        bar->SetHeight(19);
        bar->SetAlign(ui::alBottom);
        ShowAndWait(&host);
        HWND window = ui::win32::HandleOf(bar);
        UpdateWindow(window);

        RECT before{};
        GetClientRect(window, &before);
        const Shot small = Read(window, before);
        ASSERT_FALSE(small.pixels.empty()) << "the status bar could not be read back";
        ASSERT_GT(MarksBefore(small, before.right), 0)
            << "no grip to be seen at the bar's end before the window grows";

        c.grow(host);
        ProcessEvents();
        UpdateWindow(window);
        RECT after{};
        GetClientRect(window, &after);
        ASSERT_GT(after.right, before.right + kGrip);
        const Shot large = Read(window, after);
        ASSERT_FALSE(large.pixels.empty());
        EXPECT_EQ(MarksBefore(large, before.right), 0)
            << "the grip is still drawn where the bar ended before";
        EXPECT_EQ(MarksBefore(large, after.right) > 0, c.gripAtEnd) << "the grip at the bar's new end";
        CloseWindow(&host);
    }
}

} // namespace

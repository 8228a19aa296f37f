// What the system's own controls draw for the forms on Win32, read back from
// their windows: the menu's pictures, highlighted or not, and the status
// bar's size grip after the window grows.

#include "../form_support.h"

#include "platform/ui/actions.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/win32/backend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <type_traits>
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

std::uint32_t Rgb(COLORREF color) {
    return (static_cast<std::uint32_t>(GetRValue(color)) << 16) |
           (static_cast<std::uint32_t>(GetGValue(color)) << 8) | GetBValue(color);
}

std::string Hex(std::uint32_t rgb) {
    std::ostringstream text;
    text << std::hex << rgb;
    return text.str();
}

// --- The menu's pictures ---------------------------------------------------------

// A 16x16 picture with all three kinds of pixel a picture has: transparent
// ones around, an opaque red square in the middle and a half-transparent blue
// ring between them.
constexpr ui::TPixel kRed = 0xFFFF0000;
ui::TBitmap MenuPicture() {
    ui::TBitmap picture(16, 16);
    for (int y = 2; y < 14; ++y)
        for (int x = 2; x < 14; ++x)
            picture.SetPixel(x, y, x >= 4 && x < 12 && y >= 4 && y < 12 ? kRed : 0x800000FF);
    return picture;
}

// A pixel of the picture drawn over `background`, as the screen shows it.
std::uint32_t Over(ui::TPixel pixel, std::uint32_t background) {
    const std::uint32_t a = pixel >> 24;
    std::uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        const std::uint32_t top = (pixel >> shift) & 0xFF, under = (background >> shift) & 0xFF;
        out |= ((top * a + under * (255 - a) + 127) / 255) << shift;
    }
    return out;
}

bool Near(std::uint32_t a, std::uint32_t b) {
    for (int shift : {16, 8, 0})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) -
                     static_cast<int>((b >> shift) & 0xFF)) > 2)
            return false;
    return true;
}

// Where the picture is in a shot of its item: its red square is found, and
// every one of its pixels must be the picture's over `background`. "" when so.
std::string PictureProblem(const Shot& item, const ui::TBitmap& picture, std::uint32_t background) {
    if (item.pixels.empty())
        return "the item could not be read from the menu's window";
    int left = item.width, top = item.height, right = -1, bottom = -1;
    for (int y = 0; y < item.height; ++y)
        for (int x = 0; x < item.width; ++x)
            if (item.At(x, y) == (kRed & 0xFFFFFF)) {
                left = std::min(left, x), top = std::min(top, y);
                right = std::max(right, x), bottom = std::max(bottom, y);
            }
    if (right < 0)
        return "no pixel of the picture's red square is shown (the item's middle pixel is " +
               Hex(item.At(item.width / 2, item.height / 2)) + ")";
    if (right - left != 7 || bottom - top != 7)
        return "the red square is not 8x8 but " + std::to_string(right - left + 1) + "x" +
               std::to_string(bottom - top + 1);
    const int originX = left - 4, originY = top - 4;
    if (originX < 0 || originY < 0 || originX + 16 > item.width || originY + 16 > item.height)
        return "the picture does not fit in its item";
    int wrong = 0;
    std::string first;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const std::uint32_t shown = item.At(originX + x, originY + y);
            const std::uint32_t expected = Over(picture.Pixel(x, y), background);
            if (!Near(shown, expected) && wrong++ == 0)
                first = "at (" + std::to_string(x) + "," + std::to_string(y) + ") " + Hex(shown) +
                        " where " + Hex(expected) + " belongs";
        }
    if (wrong)
        return std::to_string(wrong) + " of the picture's 256 pixels are wrong, first " + first;
    return {};
}

// The open menu as the timer below reads it, while the menu's own loop runs.
struct OpenMenu {
    HMENU popup = nullptr;
    int ticks = 0;
    bool read = false;
    bool highlighted[2] = {false, false};
    Shot items[2];
};
OpenMenu* openMenu = nullptr;

BOOL CALLBACK FindMenuWindow(HWND window, LPARAM data) {
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (lstrcmpW(name, L"#32768") != 0 || !IsWindowVisible(window))
        return TRUE;
    *reinterpret_cast<HWND*>(data) = window;
    return FALSE;
}
static_assert(std::is_same_v<decltype(&FindMenuWindow), WNDENUMPROC>);

void CALLBACK ReadOpenMenu(HWND, UINT, UINT_PTR, DWORD) {
    OpenMenu& menu = *openMenu;
    HWND window = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindMenuWindow, reinterpret_cast<LPARAM>(&window));
    // Opened from the keyboard, the menu highlights its first item.
    if (!menu.read && window && (GetMenuState(menu.popup, 0, MF_BYPOSITION) & MF_HILITE)) {
        UpdateWindow(window);
        for (int i = 0; i < 2; ++i) {
            RECT r{};
            GetMenuItemRect(nullptr, menu.popup, static_cast<UINT>(i), &r);
            MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
            menu.items[i] = Read(window, r);
            menu.highlighted[i] =
                (GetMenuState(menu.popup, static_cast<UINT>(i), MF_BYPOSITION) & MF_HILITE) != 0;
        }
        menu.read = true;
    }
    if (menu.read || ++menu.ticks > 100)
        EndMenu();
}
static_assert(std::is_same_v<decltype(&ReadOpenMenu), TIMERPROC>);

// A form whose menu has two items with the same picture; `blend` says
// whether the menus of the system this runs as blend the pictures themselves.
struct MenuForm {
    explicit MenuForm(bool blend) {
        const bool system = ui::win32::MenusBlendPictures();
        ui::win32::SetMenusBlendPictures(blend);
        host.SetClientSize(320, 140);
        auto* images = new ui::TImageList(&host);
        images->Add(picture);
        auto* first = new ui::TAction(&host, "acFirst");
        first->Setup("Pictures", "&First", "First", 0, 0, images);
        auto* second = new ui::TAction(&host, "acSecond");
        second->Setup("Pictures", "&Second", "Second", 0, 0, images);
        auto* bar = new ui::TActionMainMenuBar(&host, "ActionMainMenuBar1");
        bar->SetAlign(ui::alTop);
        bar->AddMenu("&Pictures", {first, second});
        ui::win32::SetMenusBlendPictures(system);
    }
    HMENU Popup() { return GetSubMenu(GetMenu(ui::win32::HandleOf(&host)), 0); }

    const ui::TBitmap picture = MenuPicture();
    ui::TForm host{nullptr};
};

// Where the system's menus copy a picture as it is (Wine), the menu opened
// from the keyboard shows the picture on the first item, highlighted, on the
// highlight colour, and on the second on the menu's, each pixel blended by
// its alpha: no black or inverted blocks.
TEST(Win32Drawing, MenuPicturesShowOnTheItemsColourHighlightedOrNot) {
    MenuForm form(false);
    ui::TForm& host = form.host;
    const ui::TBitmap& picture = form.picture;
    ShowAndWait(&host);
    ASSERT_TRUE(WaitUntilActive(&host));

    HWND window = ui::win32::HandleOf(&host);
    OpenMenu menu;
    menu.popup = form.Popup();
    ASSERT_NE(menu.popup, nullptr);
    openMenu = &menu;
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, ReadOpenMenu);
    // Alt+P as the window gets it: the menu's loop runs until the timer ends it.
    PostMessageW(window, WM_SYSCOMMAND, SC_KEYMENU, 'p');
    ProcessEvents();
    KillTimer(nullptr, timer);
    openMenu = nullptr;
    ASSERT_TRUE(menu.read) << "the menu did not open with its first item highlighted";

    const struct {
        const char* item;
        bool highlighted;
        std::uint32_t background;
    } cases[] = {
        {"the highlighted item", true, Rgb(GetSysColor(COLOR_HIGHLIGHT))},
        {"the other item", false, Rgb(GetSysColor(COLOR_MENU))},
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].item);
        EXPECT_EQ(menu.highlighted[i], cases[i].highlighted);
        EXPECT_EQ(PictureProblem(menu.items[i], picture, cases[i].background), "");
    }
}

// Where the system's menus blend the pictures (Windows from Vista on), each
// item has its picture as a 32-bit DIB section with the alpha premultiplied:
// transparent pixels all zero, opaque ones whole, the ring at half strength.
TEST(Win32Drawing, MenuItemsHavePremultipliedPicturesWhereTheSystemBlendsThem) {
    MenuForm form(true);
    for (UINT i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "the first item" : "the second item");
        MENUITEMINFOW item{};
        item.cbSize = sizeof item;
        item.fMask = MIIM_BITMAP;
        ASSERT_TRUE(GetMenuItemInfoW(form.Popup(), i, TRUE, &item));
        DIBSECTION dib{};
        ASSERT_EQ(GetObjectW(item.hbmpItem, sizeof dib, &dib), static_cast<int>(sizeof dib))
            << "the item's picture is no DIB section";
        ASSERT_EQ(dib.dsBm.bmBitsPixel, 32);
        ASSERT_EQ(dib.dsBm.bmWidth, 16);
        ASSERT_EQ(dib.dsBm.bmHeight, 16);
        ASSERT_NE(dib.dsBm.bmBits, nullptr);
        const auto* bits = static_cast<const std::uint32_t*>(dib.dsBm.bmBits);
        int wrong = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // Rows bottom-up unless the header says otherwise.
                const int row = dib.dsBmih.biHeight < 0 ? y : 15 - y;
                const ui::TPixel pixel = form.picture.Pixel(x, y);
                const std::uint32_t a = pixel >> 24;
                std::uint32_t expected = a << 24;
                for (int shift : {16, 8, 0})
                    expected |= (((pixel >> shift) & 0xFF) * a / 255) << shift;
                wrong += bits[row * 16 + x] != expected;
            }
        EXPECT_EQ(wrong, 0) << "pixels not premultiplied by their alpha";
    }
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

// The bar's client area once its size stays put, painted: the window
// manager has its say on a window's size after the window's own.
RECT Settled(HWND bar) {
    RECT last{};
    GetClientRect(bar, &last);
    for (int steady = 0, i = 0; steady < 5 && i < 200; ++i) {
        ProcessEvents();
        Sleep(10);
        RECT now{};
        GetClientRect(bar, &now);
        steady = EqualRect(&now, &last) ? steady + 1 : 0;
        last = now;
    }
    UpdateWindow(bar);
    return last;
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
        {"maximised", [](ui::TForm& form) { ShowWindow(ui::win32::HandleOf(&form), SW_MAXIMIZE); },
         false},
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
        const RECT before = Settled(window);
        const Shot small = Read(window, before);
        ASSERT_FALSE(small.pixels.empty()) << "the status bar could not be read back";
        ASSERT_GT(MarksBefore(small, before.right), 0)
            << "no grip to be seen at the bar's end before the window grows";

        c.grow(host);
        const RECT after = Settled(window);
        ASSERT_GT(after.right, before.right + kGrip);
        const Shot large = Read(window, after);
        ASSERT_FALSE(large.pixels.empty());
        EXPECT_EQ(MarksBefore(large, before.right), 0)
            << "the grip is still drawn where the bar ended before";
        EXPECT_EQ(MarksBefore(large, after.right) > 0, c.gripAtEnd)
            << "the grip at the bar's new end";
        CloseWindow(&host);
    }
}

} // namespace

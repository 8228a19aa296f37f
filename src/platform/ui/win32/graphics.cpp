#include "platform/ui/win32/graphics.h"

#include "platform/ui/win32/fonts.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace ui::win32 {

OwnedBitmap PictureBitmap(const TBitmap& picture, TAlpha alpha) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = picture.Width();
    info.bmiHeader.biHeight = -picture.Height(); // top-down, as the pixels are
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    OwnedBitmap bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || !bits)
        return bitmap;
    auto* out = static_cast<std::uint32_t*>(bits);
    if (alpha == TAlpha::Straight) {
        std::copy(picture.Pixels().begin(), picture.Pixels().end(), out);
        return bitmap;
    }
    for (TPixel pixel : picture.Pixels()) {
        const std::uint32_t a = pixel >> 24;
        const std::uint32_t r = ((pixel >> 16) & 0xFF) * a / 255;
        const std::uint32_t g = ((pixel >> 8) & 0xFF) * a / 255;
        const std::uint32_t b = (pixel & 0xFF) * a / 255;
        *out++ = (a << 24) | (r << 16) | (g << 8) | b;
    }
    return bitmap;
}

namespace {
// A bitmap's pixels as 32-bit, top-down rows; nothing when they cannot be read.
std::vector<std::uint32_t> PixelsOf(HBITMAP bitmap, int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) *
                                      static_cast<std::size_t>(height));
    const ClientDC screen;
    if (GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info,
                  DIB_RGB_COLORS) != height)
        pixels.clear();
    return pixels;
}
} // namespace

TBitmap IconPicture(HICON icon) {
    ICONINFO parts{};
    if (!icon || !GetIconInfo(icon, &parts))
        return {};
    // The icon's bitmaps are copies of ours to delete.
    const OwnedBitmap color(parts.hbmColor), mask(parts.hbmMask);
    BITMAP shape{};
    if (!color || !GetObjectW(color.get(), sizeof(shape), &shape) || shape.bmWidth <= 0 ||
        shape.bmHeight <= 0)
        return {};
    const int width = shape.bmWidth, height = shape.bmHeight;
    const std::vector<std::uint32_t> pixels = PixelsOf(color.get(), width, height);
    if (pixels.empty())
        return {};
    const bool hasAlpha =
        std::any_of(pixels.begin(), pixels.end(), [](std::uint32_t p) { return (p >> 24) != 0; });
    // The mask is white where the icon is transparent.
    const std::vector<std::uint32_t> transparent =
        hasAlpha || !mask ? std::vector<std::uint32_t>() : PixelsOf(mask.get(), width, height);
    TBitmap picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                   static_cast<std::size_t>(x);
            TPixel pixel = pixels[at];
            if (!hasAlpha)
                pixel = (transparent.empty() || (transparent[at] & 0xFFFFFF) == 0)
                            ? (pixel | 0xFF000000u)
                            : 0;
            picture.SetPixel(x, y, pixel);
        }
    return picture;
}

void BlendBitmap(HDC dc, const RECT& to, HBITMAP bitmap, SIZE size, BYTE opacity) {
    MemoryDC memory(dc);
    SelectedObject selected(memory, bitmap);
    BLENDFUNCTION blend{AC_SRC_OVER, 0, opacity, AC_SRC_ALPHA};
    GdiAlphaBlend(dc, to.left, to.top, to.right - to.left, to.bottom - to.top, memory, 0, 0,
                  size.cx, size.cy, blend);
}

void BlendPicture(HDC dc, const RECT& to, const TBitmap& picture, BYTE opacity) {
    if (picture.Empty())
        return;
    const OwnedBitmap bitmap = PictureBitmap(picture);
    BlendBitmap(dc, to, bitmap.get(), {picture.Width(), picture.Height()}, opacity);
}

GdiCanvas::GdiCanvas(HDC dc) : dc_(dc) {
    SetBkMode(dc_, TRANSPARENT);
}

void GdiCanvas::FillRect(const TRect& rect) {
    const RECT r = RectOf(rect);
    const OwnedBrush brush(CreateSolidBrush(ColorRef(BrushColor)));
    ::FillRect(dc_, &r, brush.get());
}

void GdiCanvas::Line(TPoint from, TPoint to) {
    const OwnedPen pen(CreatePen(PS_SOLID, 1, ColorRef(PenColor)));
    SelectedObject selected(dc_, pen.get());
    MoveToEx(dc_, from.X, from.Y, nullptr);
    LineTo(dc_, to.X, to.Y);
    // LineTo leaves out the last pixel; the canvas draws both ends.
    SetPixel(dc_, to.X, to.Y, ColorRef(PenColor));
}

void GdiCanvas::DrawText(const TRect& rect, std::string_view utf8, TTextFormat format) {
    UINT flags = DT_TOP | DT_NOPREFIX;
    if (format & tfExpandTabs)
        flags |= DT_EXPANDTABS;
    if (format & tfCenter)
        flags |= DT_CENTER;
    else if (format & tfRight)
        flags |= DT_RIGHT;
    if (format & tfWordBreak)
        flags |= DT_WORDBREAK;
    const std::wstring text = Wide(utf8);
    SelectedObject font(dc_, FontHandleFor(Font, text, dc_));
    SetTextColor(dc_, ColorRef(Font.Color));
    RECT r = RectOf(rect);
    ::DrawTextW(dc_, text.c_str(), static_cast<int>(text.size()), &r, flags);
}

void GdiCanvas::Draw(int x, int y, const TBitmap& picture) {
    StretchDraw(Bounds(x, y, picture.Width(), picture.Height()), picture);
}

void GdiCanvas::StretchDraw(const TRect& rect, const TBitmap& picture) {
    BlendPicture(dc_, RectOf(rect), picture);
}

void GdiCanvas::PushClip(const TRect& rect) {
    // Saved whole: PopClip restores the clip and the origin together.
    SaveDC(dc_);
    IntersectClipRect(dc_, rect.Left, rect.Top, rect.Right, rect.Bottom);
    OffsetViewportOrgEx(dc_, rect.Left, rect.Top, nullptr);
}

void GdiCanvas::PopClip() {
    RestoreDC(dc_, -1);
}

} // namespace ui::win32

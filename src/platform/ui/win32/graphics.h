#pragma once
// Pictures and the canvas on GDI: the neutral bitmap becomes a DIB only to be
// drawn, and the windowless controls paint through a canvas over the device
// context of the window they are on.

#include "platform/ui/canvas.h"
#include "platform/ui/graphics.h"
#include "platform/ui/win32/gdi.h"

namespace ui::win32 {

// A picture as a 32-bit DIB. Its alpha premultiplied, as GdiAlphaBlend and
// menus take it, or as it is (straight), as image lists of 32-bit colour take it.
enum class TAlpha { Premultiplied, Straight };
OwnedBitmap PictureBitmap(const TBitmap& picture, TAlpha alpha = TAlpha::Premultiplied);
// Blends a premultiplied 32-bit DIB of `size` over what `dc` holds at `to`,
// stretched to fit, with this much opacity on top of its own alpha.
void BlendBitmap(HDC dc, const RECT& to, HBITMAP bitmap, SIZE size, BYTE opacity = 255);
// The same for a picture, made a DIB for this once.
void BlendPicture(HDC dc, const RECT& to, const TBitmap& picture, BYTE opacity = 255);

// An icon's picture at its own size, its transparency kept (from the icon's
// alpha, or from its mask for an icon without one).
TBitmap IconPicture(HICON icon);

class GdiCanvas : public TCanvas {
public:
    explicit GdiCanvas(HDC dc);

    void FillRect(const TRect& rect) override;
    void Line(TPoint from, TPoint to) override;
    void DrawText(const TRect& rect, std::string_view utf8, TTextFormat format) override;
    void Draw(int x, int y, const TBitmap& picture) override;
    void StretchDraw(const TRect& rect, const TBitmap& picture) override;
    void PushClip(const TRect& rect) override;
    void PopClip() override;

private:
    HDC dc_;
};

} // namespace ui::win32

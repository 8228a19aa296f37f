#pragma once
// The drawing surface a back end lends a control while it paints: fonts,
// colours, text, fills, lines and pictures, in the control's own coordinates.

#include "platform/ui/graphics.h"
#include "platform/ui/types.h"

#include <string_view>

namespace ui {

// How DrawText places text in its rectangle.
using TTextFormat = unsigned;
inline constexpr TTextFormat tfLeft = 0;
inline constexpr TTextFormat tfCenter = 1u << 0;
inline constexpr TTextFormat tfRight = 1u << 1;
inline constexpr TTextFormat tfWordBreak = 1u << 2;
inline constexpr TTextFormat tfExpandTabs = 1u << 3;

class TCanvas {
public:
    virtual ~TCanvas() = default;

    TFont Font;
    TColor BrushColor = clWhite;
    TColor PenColor = clBlack;

    virtual void FillRect(const TRect& rect) = 0;
    // One pixel wide, in the pen colour, both ends drawn.
    virtual void Line(TPoint from, TPoint to) = 0;
    // Text in the font and its colour, broken at "\n" (and at word boundaries
    // with tfWordBreak), from the top of the rectangle; nothing outside it.
    virtual void DrawText(const TRect& rect, std::string_view utf8, TTextFormat format) = 0;
    virtual void Draw(int x, int y, const TBitmap& picture) = 0;
    virtual void StretchDraw(const TRect& rect, const TBitmap& picture) = 0;

    // Moves the origin to the top left of `rect` and draws nothing outside it
    // until the matching PopClip: how a window lends its canvas to a child.
    virtual void PushClip(const TRect& rect) = 0;
    virtual void PopClip() = 0;
};


} // namespace ui

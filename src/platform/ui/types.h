#pragma once
// Values of the component library that the forms are written in, with the
// library's numbering: colours, cursors, close actions, modal results,
// alignments and shortcuts. Plain values, the same for every back end.

#include <cstdint>
#include <string>

namespace ui {

// $00BBGGRR for explicit colours; a high byte of $FF names a system colour.
using TColor = std::uint32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clWindowText = 0xFF000008;
inline constexpr TColor clBtnFace = 0xFF00000F;
inline constexpr TColor clWindow = 0xFF000005;
// Bevel edges: the light and the shadow side of a raised or lowered edge.
inline constexpr TColor clBtnShadow = 0xFF000010;
inline constexpr TColor clBtnHighlight = 0xFF000014;

using TCursor = std::int16_t;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crHandPoint = -21;
inline constexpr TCursor crVSplit = -16;

enum TCloseAction { caNone, caHide, caFree, caMinimize };

// A form's border: sizeable, or a fixed-size dialog frame.
enum TFormBorderStyle { bsSizeable, bsSingle };

// The system's pictures for a message: what kind of news it is.
enum class TMsgDlgIcon { Information, Warning, Error, Question };

using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// Where a control sits in its parent: placed by its bounds (alNone), stacked
// along the top or the bottom edge in creation order, or filling what is left.
enum TAlign { alNone, alTop, alBottom, alClient };

struct TPoint {
    int X = 0, Y = 0;
    bool operator==(const TPoint&) const = default;
};

struct TSize {
    int cx = 0, cy = 0;
    bool operator==(const TSize&) const = default;
};

// Left and top inside, right and bottom just outside, as the platforms count.
struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool Contains(TPoint p) const {
        return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom;
    }
    bool Empty() const { return Right <= Left || Bottom <= Top; }
    TRect Offset(int dx, int dy) const { return {Left + dx, Top + dy, Right + dx, Bottom + dy}; }
    TRect Inflate(int dx, int dy) const { return {Left - dx, Top - dy, Right + dx, Bottom + dy}; }
    bool operator==(const TRect&) const = default;
};
inline TRect Bounds(int left, int top, int width, int height) {
    return {left, top, left + width, top + height};
}

using TFontStyles = unsigned;
inline constexpr TFontStyles fsBold = 1u << 0;
inline constexpr TFontStyles fsItalic = 1u << 1;
inline constexpr TFontStyles fsUnderline = 1u << 2;

// A font as a form layout stores it. Height is the library's: negative for
// the character height in pixels. Each back end finds the face by Name, with
// fallbacks of its own where the Windows faces are rarely installed.
struct TFont {
    std::string Name = "MS Sans Serif";
    int Height = -11;
    TFontStyles Style = 0;
    TColor Color = clWindowText;
    int PixelHeight() const { return Height < 0 ? -Height : Height; }
    bool operator==(const TFont&) const = default;
};

// A set of flags, as the library's TShiftState: the modifier keys held, the
// mouse buttons held, and the second press of a double click.
using TShiftState = unsigned;
inline constexpr TShiftState ssShift = 1u << 0;
inline constexpr TShiftState ssAlt = 1u << 1;
inline constexpr TShiftState ssCtrl = 1u << 2;
inline constexpr TShiftState ssLeft = 1u << 3;
inline constexpr TShiftState ssRight = 1u << 4;
inline constexpr TShiftState ssMiddle = 1u << 5;
inline constexpr TShiftState ssDouble = 1u << 6;

// A shortcut: the virtual-key code in the low byte, modifier flags above it.
using TShortCut = std::uint16_t;
inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;
// The shortcut a key press is: the key with the modifiers of `shift`.
constexpr TShortCut ShortCut(int key, TShiftState shift) {
    TShortCut shortcut = static_cast<TShortCut>(key & 0xFF);
    if (shift & ssShift)
        shortcut |= scShift;
    if (shift & ssCtrl)
        shortcut |= scCtrl;
    if (shift & ssAlt)
        shortcut |= scAlt;
    return shortcut;
}
inline constexpr TShortCut VK_TAB = 9;
inline constexpr TShortCut VK_RETURN = 13;
inline constexpr TShortCut VK_ESCAPE = 27;
inline constexpr TShortCut VK_DELETE = 46;
inline constexpr TShortCut VK_F5 = 116;
// The key name as the component library spells it ("F5", "Enter", "Del").
std::string ShortCutToText(TShortCut shortcut);

} // namespace ui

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

using TCursor = std::int16_t;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crHandPoint = -21;
inline constexpr TCursor crVSplit = -16;

enum TCloseAction { caNone, caHide, caFree, caMinimize };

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

// A shortcut: the virtual-key code in the low byte, modifier flags above it.
using TShortCut = std::uint16_t;
inline constexpr TShortCut VK_RETURN = 13;
inline constexpr TShortCut VK_DELETE = 46;
inline constexpr TShortCut VK_F5 = 116;
// The key name as the component library spells it ("F5", "Enter", "Del").
std::string ShortCutToText(TShortCut shortcut);

} // namespace ui

#pragma once
// The layer's fonts as GDI fonts, and the measuring of texts in them.

#include "platform/ui/win32/types.h"

#include <string_view>

namespace ui::win32 {

// A font of the layer as a GDI font, made once and kept for the program's life.
// For a control whose texts are not known beforehand: a face without Hangul
// gives way to an installed Korean one.
HFONT FontHandle(const TFont& font);
// The font for drawing `text`: the face asked for when it has every character
// of the text, so a Latin caption keeps its own face; FontHandle otherwise.
// Asked on `dc`, the one the text goes to (the screen's when null).
HFONT FontHandleFor(const TFont& font, std::wstring_view text, HDC dc = nullptr);

// The font the system shows messages in, as a font of the layer.
TFont MessageFont();

// The size of a text in a font as the canvas draws it: its widest line and
// its lines' height; with wrapWidth > 0 the text breaks at word boundaries
// within it.
TSize TextExtent(const TFont& font, std::string_view utf8, int wrapWidth);

} // namespace ui::win32

#pragma once
// Rules of the component layer that every back end must answer alike. They
// take and give plain values and name no toolkit type, so each back end calls
// the same code and the tests feed them values without a toolkit.

#include <string>
#include <string_view>
#include <vector>

namespace ui {

// The caption an in-place edit leaves. `shown` is the text the editor started
// from (the caption's bytes as drawn) and `edited` the text it ends with; an
// edit that leaves the text as it was keeps the caption's bytes. Converting the
// text back would not give them again when they are not valid in the narrow
// encoding, and a path joined from the caption would then name another file.
template <class Text, class ToBytes>
std::string CommittedCaption(const std::string& caption, const Text& shown, const Text& edited,
                             ToBytes&& toBytes) {
    if (edited == shown)
        return caption;
    return toBytes(edited);
}

// The height a splitter drag gives the pane above the bar. `shared` is the
// height both panes have together when the drag begins: the pane below keeps
// `minSize` of it, so the window never has to grow, and a pane above of
// `minSize` or less collapses to 0.
int SplitterPaneHeight(int wanted, int shared, int minSize);

struct ScreenRect {
    int left, top, width, height;
};
struct FrameMargins {
    int left, top, right, bottom;
    bool operator==(const FrameMargins&) const = default;
};
struct ScreenPoint {
    int x, y;
    bool operator==(const ScreenPoint&) const = default;
};

// Where the outer corner of a window goes so that the whole window, its frame
// included, sits in the middle of `area` (the screen less its panels).
ScreenPoint CentredFramePosition(const ScreenRect& area, int clientWidth, int clientHeight,
                                 const FrameMargins& frame);

// The faces that stand in for a font a layout names, best first: each back end
// shows the first of them its system has (Qt takes them all as the font's
// families, and so also falls back face by face for characters a face lacks),
// and where it has none, its system's face for windows, with the Korean faces
// for the characters that one lacks.
struct FontStandIn {
    std::string_view name;
    std::vector<std::string_view> faces;
    // Windows draws the face as a bitmap font, which borrows no characters
    // from other faces (Korean text in it shows as boxes where the code page
    // is not Korean): the system's dialog face takes its place there.
    bool bitmapOnWindows = false;
};
// The stand-ins for a font name; nullptr for a name the system is left to find.
const FontStandIn* FontStandInFor(std::string_view name);
// Faces with Hangul, best first: what a text that a face cannot show is
// drawn in.
const std::vector<std::string_view>& KoreanFaces();

} // namespace ui

#pragma once
// Rules of the component layer that every back end must answer alike. They
// take and give plain values and name no toolkit type, so each back end calls
// the same code and the tests feed them values without a toolkit.

#include <string>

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

} // namespace ui

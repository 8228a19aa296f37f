#include "platform/ui/rules.h"

#include <algorithm>

namespace ui {

int SplitterPaneHeight(int wanted, int shared, int minSize) {
    const int height = std::min(wanted, shared - minSize);
    return height <= minSize ? 0 : height;
}

ScreenPoint CentredFramePosition(const ScreenRect& area, int clientWidth, int clientHeight,
                                 const FrameMargins& frame) {
    const int width = frame.left + clientWidth + frame.right;
    const int height = frame.top + clientHeight + frame.bottom;
    return {area.left + (area.width - width) / 2, area.top + (area.height - height) / 2};
}

} // namespace ui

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

const FontStandIn* FontStandInFor(std::string_view name) {
    static const std::vector<FontStandIn> standIns = {
        {"MS Sans Serif",
         {"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans", "DejaVu Sans",
          "Noto Sans CJK KR", "NanumGothic"},
         true},
        // Gulim, or the Korean face that followed it on Windows.
        {"굴림", {"굴림", "Gulim", "Malgun Gothic"}},
        // Comic Sans MS is rarely installed outside Windows (a Wine has it only
        // when it was added): a similar hand-written face where there is one,
        // else a condensed sans that keeps a title within its box.
        {"Comic Sans MS",
         {"Comic Sans MS", "Comic Neue", "Comic Relief", "URW Chancery L", "Z003",
          "DejaVu Sans Condensed"}},
    };
    for (const FontStandIn& standIn : standIns)
        if (standIn.name == name)
            return &standIn;
    return nullptr;
}

const std::vector<std::string_view>& KoreanFaces() {
    static const std::vector<std::string_view> faces = {
        "Malgun Gothic", "Gulim", "Noto Sans CJK KR", "NanumGothic", "UnDotum"};
    return faces;
}

} // namespace ui

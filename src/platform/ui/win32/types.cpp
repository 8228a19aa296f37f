#include "platform/ui/win32/types.h"

namespace ui::win32 {

COLORREF ColorRef(TColor color) {
    // A high byte of $FF names a system colour by its index.
    if ((color & 0xFF000000u) == 0xFF000000u)
        return GetSysColor(static_cast<int>(color & 0xFF));
    return static_cast<COLORREF>(color & 0xFFFFFF);
}

} // namespace ui::win32

// The application's start on Win32, and the narrow encoding of its texts.

#include "platform/ui/application.h"

#include "platform/ui/win32/backend.h"

namespace ui {

void TApplication::Initialize() {
    win32::Install();
}

// The program's narrow encoding on Windows is UTF-8, as its texts are: the
// W functions are called at the edge.
std::string Narrow(std::string_view utf8) {
    return std::string(utf8);
}

} // namespace ui

#pragma once
// A native window's handle as the platform calls take it. Opaque, like the
// Windows SDK's strict handles, so that no other pointer (a form object's)
// turns into one without a word.

namespace platform {

struct HWND__;
using HWND = HWND__*;

} // namespace platform

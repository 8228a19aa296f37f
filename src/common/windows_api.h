#pragma once
// <windows.h> as this project includes it: without min/max macros and
// without the rarely used parts.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace common {

// A function of `module` found by its name, as the type `Fn` the caller gives
// it; null when there is none. GetProcAddress returns one generic function
// type: the one cast between function types such a lookup needs goes through
// void(*)(), the type compilers take as "any function" and so do not warn
// about.
template <class Fn> Fn ProcAddress(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

} // namespace common

#pragma once
// The system DLLs the trust checks call, loaded at their first use.

#include "common/windows_api.h"

namespace trust::windows {

// From the system folder only, never from the program's or the current one;
// null where it is missing. Loaded once and kept for the process's life.
HMODULE SystemDll(const wchar_t* name);

} // namespace trust::windows

#pragma once
// How the Windows console program writes a stream, apart for its tests.

#include <string_view>

namespace cli {

// A console window shows UTF-16 whatever its code page, so text for one is
// written wide (WriteConsoleW); a file or a pipe gets the UTF-8 bytes as they
// are, for the program reading them to decode. handle is a HANDLE.
bool WriteToHandle(void* handle, std::string_view utf8);

} // namespace cli

#pragma once
// On Windows the program's narrow encoding is UTF-8 whatever the ANSI code
// page, and the system is called through its UTF-16 ("W") functions. These
// convert at that edge.

#include <string>
#include <string_view>

namespace common {

// Invalid UTF-8 becomes U+FFFD, as the system converts it.
std::wstring WideFromUtf8(std::string_view utf8);
// A lone surrogate, which file names may hold, becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view wide);

} // namespace common

#pragma once
// The pieces under GetFileVersionInfoSizeA and GetFileVersionInfoA, with the
// language and the byte source passed in rather than taken from the
// environment, for tests, the fuzzer and the benchmark.

#include "platform/version/byte_source.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace platform::verinfo {

// The filled buffer for a PE image, or empty when it has no usable version
// resource.
std::vector<std::byte> versionInfoFromSource(ByteSource& source, std::uint16_t userLanguage);

// What the two version.dll calls do for a file, for a given user language.
// trace, when given, collects the byte ranges read from the file; error,
// when given, gets the last error version.dll would leave (0 on success).
std::uint32_t fileVersionInfoSize(const char* path, std::uint16_t userLanguage,
                                  ReadTrace* trace = nullptr, std::uint32_t* error = nullptr);
bool fileVersionInfo(const char* path, std::uint16_t userLanguage, std::span<std::byte> out,
                     ReadTrace* trace = nullptr, std::uint32_t* error = nullptr);

} // namespace platform::verinfo

#pragma once
// The version resource of a PE image as the loader lays it out in memory,
// every section at its RVA: a module that a process has loaded, whose file on
// disk may since have been replaced by another build. Only the headers and
// the pieces of the resource section the walk needs are read, through a
// ByteSource whose offsets are RVAs (a MemorySource over a copy of the image,
// or reads from another process's memory).

#include "platform/version/byte_source.h"
#include "platform/version/version.h"

#include <cstdint>
#include <optional>

namespace platform::verinfo {

// The fixed part of the version resource in the language entry the platform
// would take for userLanguage; nothing when the image has none or what the
// source holds is no loaded PE image.
std::optional<VS_FIXEDFILEINFO> loadedImageFixedInfo(ByteSource& image, std::uint16_t userLanguage);

} // namespace platform::verinfo

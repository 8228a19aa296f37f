#pragma once
// Finds the version resource (RT_VERSION) of a PE image, PE32 or PE32+, the
// way version.dll finds it: root directory -> type 16 -> name 1 -> the
// language the platform would choose -> data entry, whose RVA is mapped to a
// file offset through the section table.

#include "platform/version/byte_source.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::verinfo {

// A VS_VERSIONINFO's length is a 16-bit field, so no version resource can be
// longer than this; whatever a data entry claims beyond it is never read.
inline constexpr std::uint32_t kMaxVersionResource = 0xFFFF;

// The bytes of the version resource in the language entry the platform would
// take: neutral (0000), the user's language, its primary language with
// neutral sublanguage, English (0409), else the first entry. As long as the
// data entry says, cut where its section or the file ends (the root block
// may claim more or less); empty when there is none, when what is there is
// shorter than a block header, or the image is malformed anywhere along the
// way.
std::vector<std::byte> findVersionResource(ByteSource& source, std::uint16_t userLanguage);

} // namespace platform::verinfo

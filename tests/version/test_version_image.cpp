// The version of an image as a process has it loaded: every section at its
// RVA, not at its place in the file.

#include "platform/version/image_version.h"
#include "support/pe_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using testsupport::BuildPe;
using testsupport::Bytes;
using testsupport::PeFile;
using testsupport::PeSpec;
using testsupport::VersionInfo;
using testsupport::VersionResource;

// The copy through memcpy allows an offset that is not aligned for a 32-bit read. The bytes are
// taken in the host's order, so a little-endian host is assumed. Nothing checks the range: offset
// + 4 must not pass the end of bytes.
std::uint32_t Get32(const Bytes& bytes, std::size_t offset) {
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

// What the loader makes of a file: the headers at 0 and each section's raw
// data at its RVA, the rest zeros, SizeOfImage bytes in all.
Bytes Loaded(const PeFile& file) {
    const Bytes& b = file.bytes;
    const std::uint32_t opt = file.layout.optionalHeader;
    // Offsets 56 and 60 serve PE32 and PE32+ alike: PE32+ drops the 4-byte BaseOfData but widens
    // ImageBase by 4.
    Bytes image(Get32(b, opt + 56), std::byte{0});    // SizeOfImage
    const std::uint32_t headers = Get32(b, opt + 60); // SizeOfHeaders
    std::copy_n(b.begin(), std::min<std::size_t>(headers, b.size()), image.begin());
    // The section count is a 16-bit field, 6 bytes into the PE header. The 32-bit read also picks
    // up the half of the timestamp that follows, hence the mask.
    const std::uint16_t count =
        static_cast<std::uint16_t>(Get32(b, file.layout.peHeader + 6) & 0xFFFF);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = file.layout.sectionTable + i * 40;
        const std::uint32_t virtualSize = Get32(b, at + 8), rva = Get32(b, at + 12);
        const std::uint32_t rawSize = Get32(b, at + 16), rawPointer = Get32(b, at + 20);
        // Raw data is padded to the file alignment, and a section can be larger in memory than on
        // disk. With a virtual size of 0x123 and a raw size of 0x200, only 0x123 bytes are copied;
        // the other way round, the tail keeps the zeros of the fill.
        const std::uint32_t n = std::min(virtualSize, rawSize);
        std::copy_n(b.begin() + rawPointer, n, image.begin() + rva);
    }
    return image;
}

// Each argument packs two 16-bit parts, so Version(0x00010002, 0x00030004) stands for 1.2.3.4. The
// writes need a default VersionInfo to have its fixed part set.
Bytes Version(std::uint32_t ms, std::uint32_t ls) {
    VersionInfo info;
    info.fixed->fileVersionMS = ms;
    info.fixed->fileVersionLS = ls;
    return VersionResource(info);
}

std::optional<platform::VS_FIXEDFILEINFO> Read(const Bytes& image, std::uint16_t language) {
    platform::verinfo::MemorySource source(image);
    return platform::verinfo::loadedImageFixedInfo(source, language);
}

TEST(LoadedImageVersion, ReadsTheLanguageThePlatformWouldTake) {
    for (const bool pe32plus : {false, true}) {
        SCOPED_TRACE(pe32plus ? "PE32+" : "PE32");
        PeSpec spec;
        spec.pe32plus = pe32plus;
        spec.versions = {{0x0409, Version(0x00010002, 0x00030004)},
                         {0x0412, Version(0x000A0014, 0x001E0028)}};
        const PeFile file = BuildPe(spec);
        const Bytes image = Loaded(file);
        // With equal offsets the file's own bytes would read like a loaded image, and the last
        // check of this test could not hold.
        ASSERT_NE(file.layout.resourceRva, file.layout.resourceDirectory)
            << "the layouts must differ for the test to tell them apart";
        const struct {
            std::uint16_t language;
            std::uint32_t ms, ls;
        } cases[] = {{0x0409, 0x00010002, 0x00030004},
                     {0x0412, 0x000A0014, 0x001E0028},
                     {0x0407, 0x00010002, 0x00030004}}; // neither: English
        for (const auto& c : cases) {
            const auto fixed = Read(image, c.language);
            ASSERT_TRUE(fixed) << std::hex << c.language;
            EXPECT_EQ(fixed->dwFileVersionMS, c.ms);
            EXPECT_EQ(fixed->dwFileVersionLS, c.ls);
        }
        // The file's own bytes are not a loaded image: its resources lie
        // elsewhere than their RVAs.
        EXPECT_FALSE(Read(file.bytes, 0x0409));
    }
}

TEST(LoadedImageVersion, NothingWithoutAVersionOrAnImage) {
    PeSpec none;
    none.versions = {};
    const Bytes withoutVersion = Loaded(BuildPe(none));
    PeSpec spec;
    spec.versions = {{0x0409, Version(1, 2)}};
    const Bytes image = Loaded(BuildPe(spec));
    const Bytes headersOnly(image.begin(), image.begin() + 0x200);
    // Starts with "MM" instead of "MZ", and is long enough that size alone does not rule it out.
    const Bytes notPe(0x3000, std::byte{'M'});
    // The rows refer to the buffers above instead of copying them, so those must be named locals
    // that outlive the loop.
    const struct {
        const char* what;
        const Bytes& bytes;
        bool found;
    } cases[] = {{"no version resource", withoutVersion, false},
                 {"the headers alone", headersOnly, false},
                 {"no PE image", notPe, false},
                 {"the whole image", image, true}};
    for (const auto& c : cases)
        EXPECT_EQ(Read(c.bytes, 0x0409).has_value(), c.found) << c.what;
}

} // namespace

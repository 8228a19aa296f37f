/*
 * Lets a test take a program file apart and ask the checker about it. ReadAll loads the bytes,
 * CodeOffset finds where the code starts in them, WriteAll stores a copy, and CheckFile returns a
 * result that Word turns into text for messages. Paths are UTF-8 and are widened before a stream
 * opens them.
 */
#pragma once
// What the trust tests share: the signed fixtures, made at build time by
// make_signed_fixtures.sh into trust\ beside the test programs, and the
// signature checker called on a file.

#include "trust/sources.h"

#include "common/wide_text.h"
#include "platform/version/byte_source.h"
#include "windows/child_process.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace trusttest {

using Result = trust::SignatureCheck::Result;


using Result = trust::SignatureCheck::Result;

inline std::string Fixture(const std::string& name) { return wintest::ProgramFolder() + "trust\\" + name; }

// A file that cannot be opened gives an empty vector, just as an empty file does.
inline std::vector<char> ReadAll(const std::string& path) {
    std::ifstream in(std::filesystem::path(common::WideFromUtf8(path)), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteAll(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream out(std::filesystem::path(common::WideFromUtf8(path)), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline trust::SignatureCheck CheckFile(trust::SignatureChecker& checker, const std::string& path) {
    auto bytes = platform::verinfo::FileSource::open(path.c_str());
    EXPECT_TRUE(bytes.has_value()) << path;
    // EXPECT_TRUE records the failure but does not leave the function, so this test keeps the
    // empty optional from being dereferenced.
    if (!bytes)
        return {};
    return checker.Check(path, *bytes);
}

inline const char* Word(Result r) {
    switch (r) {
    case Result::None: return "none";
    case Result::Signed: return "signed";
    case Result::Catalog: return "catalog";
    case Result::Untrusted: return "untrusted";
    case Result::Invalid: return "invalid";
    case Result::Unknown: return "unknown";
    }
    // Reached only by a value outside the enumerators; with no default label, compilers can warn
    // when a new one lacks a case.
    return "?";
}

// The file offset of the first byte of the .text section's raw data.
inline std::size_t CodeOffset(const std::vector<char>& pe) {
    // memcpy, because an offset in the file need not be aligned for the type.
    auto u32 = [&](std::size_t at) {
        std::uint32_t v;
        std::memcpy(&v, pe.data() + at, 4);
        return v;
    };
    auto u16 = [&](std::size_t at) {
        std::uint16_t v;
        std::memcpy(&v, pe.data() + at, 2);
        return v;
    };
    const std::size_t header = u32(0x3c);
    // The section table follows the 4-byte signature, the 20-byte file header and the optional
    // header. With header at 128 and an optional header of 240 bytes, it starts at 128 + 24 + 240
    // = 392, and the second entry at 432.
    const std::size_t sections = header + 24 + u16(header + 20);
    for (std::size_t i = 0; i < u16(header + 6); ++i) {
        const std::size_t at = sections + 40 * i;
        // Names fill 8 bytes, padded with NULs, so ".text1" does not match.
        if (std::strncmp(pe.data() + at, ".text", 8) == 0)
            return u32(at + 20);
    }
    return 0;
}

} // namespace trusttest

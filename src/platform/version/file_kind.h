#pragma once
// What kind of program file a module is, from its first bytes: an ELF object,
// a PE image, and among PE images Wine's own (it writes a mark after the DOS
// header of every DLL it builds, "Wine builtin DLL", and of the stand-ins it
// puts into a prefix, "Wine placeholder DLL").

#include <cstddef>
#include <span>
#include <string>

namespace platform {

namespace verinfo {
class ByteSource;
}

enum class FileKind { Unknown, Elf, Pe, WineBuiltin, WinePlaceholder };

// Bytes needed from the start of the file to tell every kind apart.
inline constexpr std::size_t kFileKindHeadSize = 0x60;

// A PE image needs its "PE\0\0" signature where e_lfanew points; that may lie
// past the bytes given, in which case the file is taken as PE on its DOS
// header alone only if peSignatureSeen says so.
FileKind FileKindOf(std::span<const std::byte> head, bool peSignatureSeen);
// Reads what FileKindOf needs; Unknown for a file that cannot be read.
FileKind ReadFileKind(const std::string& path);
FileKind ReadFileKind(verinfo::ByteSource& source);
// "elf", "pe", "wine-builtin", "wine-placeholder", or "" for Unknown.
const char* FileKindName(FileKind kind);

} // namespace platform

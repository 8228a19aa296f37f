#pragma once
// Text rules the forms share. Cells are byte strings in the system's narrow
// encoding, so everything here works on bytes and knows nothing of Qt.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace common {

// Eight upper-case hexadecimal digits, zero-filled: the form in which the lists
// show process and module identifiers.
std::string HexId(std::uint32_t value);

// Two lower-case hexadecimal digits a byte, in order: how digests are written
// and compared.
std::string LowerHex(std::span<const unsigned char> bytes);

// Reads an identifier cell back the way the component library's "$" + text
// integer conversion does: hexadecimal, 32-bit, low 32 bits kept. Throws
// std::invalid_argument with the library's wording when the text is no number.
std::uint32_t ParseHexId(std::string_view text);

// Which bytes separate folders. On Windows "\" and ":" are separators; the
// narrow encoding is UTF-8 on every system, in which neither byte occurs
// inside a character, so every such byte is a separator.
struct PathSyntax {
    std::string_view separators;
    // On Linux a file name never holds "/", so only an absolute path has a
    // folder part; a bare process name such as "kworker/0:1" is one name.
    bool absoluteOnly = false;
};
const PathSyntax& NativePathSyntax();

struct PathParts {
    std::string folder; // up to and including the last separator; may be empty
    std::string name;   // the rest
};
PathParts SplitPath(std::string_view path, const PathSyntax& syntax = NativePathSyntax());

// Joins a folder cell and a file name with exactly one separator of the platform.
std::string JoinPath(std::string_view folder, std::string_view name,
                     const PathSyntax& syntax = NativePathSyntax());

// The number format "#,": digits grouped by threes, 0 as an empty text.
std::string FormatCount(std::uint64_t value, std::string_view separator);
// The user's thousands separator when it is one character, else ",". Read once:
// on Linux from the locale the environment names (LC_ALL, LC_NUMERIC, LANG),
// where it must be one byte; on Windows from the user's settings, as UTF-8.
const std::string& LocaleThousandSeparator();
// The same rule for a named locale; "," when the locale is unknown.
std::string ThousandSeparatorOf(const char* localeName);
std::string FormatCount(std::uint64_t value); // with LocaleThousandSeparator()

// The length of the longest start of a UTF-8 text that fits in `room` bytes
// without ending inside a character.
std::size_t Utf8Prefix(std::string_view utf8, std::size_t room);

// Byte-wise comparison with only "a"-"z" folded to upper case; a prefix sorts first.
int CompareText(std::string_view a, std::string_view b);

// Reads a cell as a signed decimal number. The bytes listed in `strip` are
// removed first; an empty cell counts as 0; 64 bits, so counts above the 32-bit
// range still order; text that is no number, and a number past 64 bits,
// counts as 0 rather than failing or wrapping round.
std::int64_t CellNumber(std::string_view text, std::string_view strip = {});
// -1, 0 or +1.
int CompareNumber(std::string_view a, std::string_view b, std::string_view strip = {});

} // namespace common

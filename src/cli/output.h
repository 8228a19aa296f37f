#pragma once
// The console program's results as a table, written in one of three forms:
// text aligned in columns under a header (as ps prints, nothing ever cut, its
// names escaped), JSON (an array of objects, one per row) and CSV (RFC 4180,
// with a header, valid UTF-8).

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace cli {

enum class Format { Text, Json, Csv };

// The forms by the names --format takes, the default first.
struct FormatName {
    Format format;
    std::string_view name;
    std::string_view note; // what --help says of it, if anything
};
inline constexpr FormatName kFormats[] = {{Format::Text, "text", "aligned columns, the default"},
                                          {Format::Json, "json", ""},
                                          {Format::Csv, "csv", ""}};

struct Column {
    std::string header; // text and CSV
    std::string key;    // JSON, snake_case
};

// One value: empty is JSON null, blank in text and CSV.
using Value = std::variant<std::monostate, std::string, std::int64_t>;
// A cell that holds several values (the processes of a unit, say): a JSON
// array; in text and CSV one CSV record of its values (RFC 4180: a value that
// holds a comma, a quote or a line break is quoted, its quotes doubled, and an
// empty string is written ""), which a script splits with the CSV reader it
// already has. Text then escapes it as every cell.
using List = std::vector<Value>;
using Cell = std::variant<std::monostate, std::string, std::int64_t, List>;
using Row = std::vector<Cell>;

struct Table {
    std::vector<Column> columns;
    std::vector<Row> rows;
};

std::string Render(const Table& table, Format format);

// The columns a text takes in a terminal, by the Unicode width table
// (char_width.h); a byte that is not UTF-8 takes one.
std::size_t DisplayWidth(std::string_view text);
// A name from outside as the text form shows it, on one line and with nothing
// a terminal would obey: each byte of a control character (C0, DEL, C1) and
// each byte that is not UTF-8 becomes \xHH; a backslash stays as it is but
// where x and two hexadecimal digits follow it, which gives \x5c.
std::string EscapeText(std::string_view text);
// The text with each stray byte that is not UTF-8 replaced by U+FFFD, as the
// JSON form replaces them.
std::string ValidUtf8(std::string_view text);
// One CSV field, quoted when it must be.
std::string CsvField(std::string_view text);

} // namespace cli

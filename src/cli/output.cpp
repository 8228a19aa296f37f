#include "cli/output.h"

#include "cli/char_width.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace cli {
namespace {

// Decodes one UTF-8 character at text[at] into c and its length; false for a
// byte that starts none (a stray continuation byte, a sequence cut short, an
// overlong form, a surrogate, a code point past U+10FFFF), which is one byte
// long.
bool DecodeAt(std::string_view text, std::size_t at, char32_t& c, std::size_t& length) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    length = 1;
    c = lead;
    if (lead < 0x80)
        return true;
    std::size_t n = 0;
    char32_t value = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
        value = lead & 0x1F;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        n = 3;
        value = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        value = lead & 0x07;
        least = 0x10000;
    } else {
        return false;
    }
    if (at + n > text.size())
        return false;
    for (std::size_t i = 1; i < n; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return false;
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return false;
    c = value;
    length = n;
    return true;
}

bool IsValidUtf8(std::string_view text) {
    char32_t c = 0;
    std::size_t length = 1;
    for (std::size_t at = 0; at < text.size(); at += length)
        if (!DecodeAt(text, at, c, length))
            return false;
    return true;
}

// C0, DEL and C1: what a terminal may take as a command, or a line break.
bool IsControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

void AppendByteEscape(std::string& out, unsigned char byte) {
    constexpr char kDigits[] = "0123456789abcdef";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
}

std::string TextOf(const Value& value) {
    if (const auto* s = std::get_if<std::string>(&value))
        return *s;
    if (const auto* n = std::get_if<std::int64_t>(&value))
        return std::to_string(*n);
    return {};
}

// A list as one CSV record of its values; a null value is an empty field.
std::string TextOf(const Cell& cell) {
    if (const auto* s = std::get_if<std::string>(&cell))
        return *s;
    if (const auto* n = std::get_if<std::int64_t>(&cell))
        return std::to_string(*n);
    const auto* list = std::get_if<List>(&cell);
    if (list == nullptr)
        return {};
    std::string out;
    for (std::size_t i = 0; i < list->size(); ++i) {
        if (i > 0)
            out += ',';
        const Value& value = (*list)[i];
        const auto* s = std::get_if<std::string>(&value);
        // An empty string is told from a null value, which is nothing.
        out += s != nullptr && s->empty() ? "\"\"" : CsvField(TextOf(value));
    }
    return out;
}

nlohmann::ordered_json JsonOf(const Value& value) {
    if (const auto* s = std::get_if<std::string>(&value))
        return *s;
    if (const auto* i = std::get_if<std::int64_t>(&value))
        return *i;
    return nullptr;
}

// Plain ASCII without a backslash, most names and paths, is shown as it is,
// one column a byte.
bool ShownAsItIs(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char ch) {
        const auto byte = static_cast<unsigned char>(ch);
        return byte >= 0x20 && byte < 0x7F && byte != '\\';
    });
}

std::string RenderText(const Table& table) {
    const std::size_t n = table.columns.size();
    std::vector<std::size_t> widths(n, 0);
    std::vector<bool> numeric(n, false);
    for (std::size_t c = 0; c < n; ++c) {
        widths[c] = DisplayWidth(EscapeText(table.columns[c].header));
        // A column of numbers is aligned on the right, as ps aligns them.
        numeric[c] = !table.rows.empty() &&
                     std::all_of(table.rows.begin(), table.rows.end(), [c](const Row& row) {
                         return std::holds_alternative<std::int64_t>(row[c]) ||
                                std::holds_alternative<std::monostate>(row[c]);
                     });
    }
    // Each cell escaped and measured once, in one block for the whole table
    // (a command may show a row for every module of thousands of processes):
    // a text shown as it is stays where the table holds it.
    struct Shown {
        std::string own;                   // the escaped text, a number's digits
        const std::string* kept = nullptr; // else the table's own text
        std::size_t width = 0;
        std::string_view Text() const { return kept ? std::string_view(*kept) : own; }
    };
    std::vector<Shown> cells((table.rows.size() + 1) * n);
    for (std::size_t c = 0; c < n; ++c) {
        cells[c].own = EscapeText(table.columns[c].header);
        cells[c].width = widths[c];
    }
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const Row& row = table.rows[r];
        for (std::size_t c = 0; c < n; ++c) {
            Shown& shown = cells[(r + 1) * n + c];
            if (const auto* text = std::get_if<std::string>(&row[c])) {
                if (ShownAsItIs(*text)) {
                    shown.kept = text;
                    shown.width = text->size();
                } else {
                    shown.own = EscapeText(*text);
                    shown.width = DisplayWidth(shown.own);
                }
            } else if (const auto* number = std::get_if<std::int64_t>(&row[c])) {
                shown.own = std::to_string(*number);
                shown.width = shown.own.size();
            } else if (std::holds_alternative<List>(row[c])) {
                shown.own = EscapeText(TextOf(row[c]));
                shown.width = DisplayWidth(shown.own);
            }
            widths[c] = std::max(widths[c], shown.width);
        }
    }
    std::string out;
    for (std::size_t at = 0; at < cells.size(); at += n) {
        const std::size_t lineStart = out.size();
        for (std::size_t c = 0; c < n; ++c) {
            const Shown& shown = cells[at + c];
            const std::size_t pad = widths[c] - shown.width;
            if (c > 0)
                out += "  ";
            if (numeric[c]) {
                out.append(pad, ' ');
                out += shown.Text();
            } else {
                out += shown.Text();
                if (c + 1 < n)
                    out.append(pad, ' ');
            }
        }
        // Blank cells at the end leave no blanks behind.
        while (out.size() > lineStart && out.back() == ' ')
            out.pop_back();
        out += '\n';
    }
    return out;
}

std::string RenderJson(const Table& table) {
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (const Row& row : table.rows) {
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            const Cell& cell = row[c];
            auto& value = object[table.columns[c].key];
            if (const auto* list = std::get_if<List>(&cell)) {
                value = nlohmann::ordered_json::array();
                for (const Value& item : *list)
                    value.push_back(JsonOf(item));
            } else if (const auto* s = std::get_if<std::string>(&cell)) {
                value = *s;
            } else if (const auto* i = std::get_if<std::int64_t>(&cell)) {
                value = *i;
            } else {
                value = nullptr;
            }
        }
        rows.push_back(std::move(object));
    }
    // Names that are not UTF-8 (Linux allows any bytes) cannot be JSON text:
    // their stray bytes become U+FFFD rather than failing the whole document.
    return rows.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::string RenderCsv(const Table& table) {
    std::string out;
    const auto line = [&](const auto& fields) {
        for (std::size_t c = 0; c < fields.size(); ++c) {
            if (c > 0)
                out += ',';
            out += CsvField(fields[c]);
        }
        out += "\r\n";
    };
    std::vector<std::string> headers;
    for (const Column& column : table.columns)
        headers.push_back(column.key);
    line(headers);
    for (const Row& row : table.rows) {
        std::vector<std::string> fields;
        for (const Cell& cell : row)
            fields.push_back(ValidUtf8(TextOf(cell)));
        line(fields);
    }
    return out;
}

} // namespace

std::size_t DisplayWidth(std::string_view text) {
    std::size_t width = 0;
    char32_t c = 0;
    std::size_t length = 1;
    for (std::size_t at = 0; at < text.size(); at += length) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x20 && byte < 0x7F) {
            length = 1;
            ++width;
            continue;
        }
        width += DecodeAt(text, at, c, length) ? static_cast<std::size_t>(CharWidth(c)) : 1;
    }
    return width;
}

std::string EscapeText(std::string_view text) {
    if (ShownAsItIs(text))
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    char32_t c = 0;
    std::size_t length = 1;
    for (std::size_t at = 0; at < text.size(); at += length) {
        const bool valid = DecodeAt(text, at, c, length);
        if (!valid || IsControl(c)) {
            for (std::size_t i = 0; i < length; ++i)
                AppendByteEscape(out, static_cast<unsigned char>(text[at + i]));
        } else if (c == '\\' && at + 3 < text.size() && text[at + 1] == 'x' &&
                   IsHexDigit(text[at + 2]) && IsHexDigit(text[at + 3])) {
            // Only here could a backslash of the name be read as the start of
            // an escape: every other one stays as it is, as Windows paths
            // have them.
            AppendByteEscape(out, '\\');
        } else {
            out.append(text.substr(at, length));
        }
    }
    return out;
}

std::string ValidUtf8(std::string_view text) {
    if (IsValidUtf8(text))
        return std::string(text);
    // The JSON form's own replacement, so that both forms say the same of a name.
    const std::string json = nlohmann::json(std::string(text))
                                 .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return nlohmann::json::parse(json).get<std::string>();
}

std::string CsvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string Render(const Table& table, Format format) {
    switch (format) {
    case Format::Json:
        return RenderJson(table);
    case Format::Csv:
        return RenderCsv(table);
    case Format::Text:
        break;
    }
    return RenderText(table);
}

} // namespace cli

#include "cli/output.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace cli {
namespace {

// Decodes one UTF-8 character at text[at]; 0 with length 1 for a byte that
// starts none.
char32_t DecodeAt(std::string_view text, std::size_t at, std::size_t& length) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    length = 1;
    if (lead < 0x80)
        return lead;
    std::size_t n = 0;
    char32_t c = 0;
    if ((lead & 0xE0) == 0xC0) {
        n = 2;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        n = 3;
        c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        n = 4;
        c = lead & 0x07;
    } else {
        return 0;
    }
    if (at + n > text.size())
        return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    length = n;
    return c;
}

bool IsWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
           (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

std::string TextOf(const Cell& cell) {
    if (const auto* s = std::get_if<std::string>(&cell))
        return *s;
    if (const auto* n = std::get_if<std::int64_t>(&cell))
        return std::to_string(*n);
    return {};
}

std::string RenderText(const Table& table) {
    const std::size_t n = table.columns.size();
    std::vector<std::size_t> widths(n, 0);
    std::vector<bool> numeric(n, false);
    for (std::size_t c = 0; c < n; ++c) {
        widths[c] = DisplayWidth(table.columns[c].header);
        // A column of numbers is aligned on the right, as ps aligns them.
        numeric[c] = !table.rows.empty() && std::all_of(table.rows.begin(), table.rows.end(),
                                                        [c](const Row& row) {
                                                            return !std::holds_alternative<std::string>(row[c]);
                                                        });
    }
    std::vector<std::vector<std::string>> cells;
    cells.reserve(table.rows.size());
    for (const Row& row : table.rows) {
        std::vector<std::string> texts;
        for (std::size_t c = 0; c < n; ++c) {
            texts.push_back(TextOf(row[c]));
            widths[c] = std::max(widths[c], DisplayWidth(texts.back()));
        }
        cells.push_back(std::move(texts));
    }
    std::string out;
    const auto line = [&](const auto& texts) {
        std::string text;
        for (std::size_t c = 0; c < n; ++c) {
            const std::string& cell = texts[c];
            const std::size_t pad = widths[c] - DisplayWidth(cell);
            if (c > 0)
                text += "  ";
            if (numeric[c]) {
                text.append(pad, ' ');
                text += cell;
            } else {
                text += cell;
                if (c + 1 < n)
                    text.append(pad, ' ');
            }
        }
        // Blank cells at the end leave no blanks behind.
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        out += text;
        out += '\n';
    };
    std::vector<std::string> headers;
    for (const Column& column : table.columns)
        headers.push_back(column.header);
    line(headers);
    for (const auto& texts : cells)
        line(texts);
    return out;
}

std::string RenderJson(const Table& table) {
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (const Row& row : table.rows) {
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            const Cell& cell = row[c];
            auto& value = object[table.columns[c].key];
            if (const auto* s = std::get_if<std::string>(&cell))
                value = *s;
            else if (const auto* i = std::get_if<std::int64_t>(&cell))
                value = *i;
            else
                value = nullptr;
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
            fields.push_back(TextOf(cell));
        line(fields);
    }
    return out;
}

} // namespace

std::size_t DisplayWidth(std::string_view text) {
    std::size_t width = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = 1;
        const char32_t c = DecodeAt(text, at, length);
        width += IsWide(c) ? 2 : 1;
        at += length;
    }
    return width;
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

#include "cli/exposition.h"

#include "cli/output.h"

#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <system_error>

namespace cli::exposition {
namespace {

bool IsNameStart(char c, bool colon) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (colon && c == ':');
}

// Our own names, never a user's: one that breaks the format is a mistake in
// the program, caught by its tests rather than written for a collector to
// reject.
void CheckName(std::string_view name, bool colon) {
    bool ok = !name.empty() && IsNameStart(name[0], colon);
    for (char c : name)
        ok = ok && (IsNameStart(c, colon) || (c >= '0' && c <= '9'));
    if (!ok)
        throw std::logic_error("not a metric or label name: " + std::string(name));
}

// HELP text escapes only backslash and line feed.
std::string HelpText(std::string_view text) {
    std::string out;
    for (char c : ValidUtf8(text)) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string Number(double value) {
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "+Inf" : "-Inf";
    std::array<char, 32> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    if (error != std::errc())
        throw std::logic_error("a number that does not fit its buffer");
    return std::string(buffer.data(), end);
}

} // namespace

std::string LabelValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (char c : ValidUtf8(value)) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string Write(std::span<const Family> families) {
    std::string out;
    for (const Family& family : families) {
        CheckName(family.name, true);
        for (const std::string& label : family.labels)
            CheckName(label, false);
        out += "# HELP " + family.name + " " + HelpText(family.help) + "\n";
        out += "# TYPE " + family.name + " " + family.type + "\n";
        // Two values that differ only in bytes that are not UTF-8 become the
        // same text, and a collector rejects a file with a series twice: such
        // series are added together, in the order of their written labels.
        std::map<std::string, double> lines;
        for (const auto& [values, value] : family.series) {
            if (values.size() != family.labels.size())
                throw std::logic_error(family.name + ": a series without all its labels");
            std::string labels;
            for (std::size_t i = 0; i < values.size(); ++i)
                labels += (i ? "," : "") + family.labels[i] + "=\"" + LabelValue(values[i]) + "\"";
            lines[labels.empty() ? labels : "{" + labels + "}"] += value;
        }
        for (const auto& [labels, value] : lines)
            out += family.name + labels + " " + Number(value) + "\n";
    }
    return out;
}

} // namespace cli::exposition

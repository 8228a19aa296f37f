/*
 * Turns the text of dpkg's database files into records, without touching the disk. The parsers
 * share ForEachLine to split the text and silently drop lines or groups that do not fit. ParseList
 * returns views into the caller's text, while the others return strings of their own.
 */
#include "trust/linux/dpkg_text.h"

#include <algorithm>

namespace trust::dpkg {
namespace {

// Calls f with each line, without its newline.
template <typename F>
void ForEachLine(std::string_view text, F&& f) {
    // A final newline adds no empty line: "a\nb\n" gives "a" and "b". Empty lines in between are
    // passed on, and ParseStatus needs them.
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        const std::string_view line = text.substr(0, eol);
        f(line);
        if (eol == std::string_view::npos)
            break;
        text.remove_prefix(eol + 1);
    }
}

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string_view TrimSpace(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

} // namespace

// The views point into text, which must outlive them and stay unchanged; DpkgDatabase also
// computes offsets from their addresses.
std::vector<std::string_view> ParseList(std::string_view text) {
    std::vector<std::string_view> out;
    ForEachLine(text, [&](std::string_view line) {
        if (line.size() > 1 && line.front() == '/' && line != "/.")
            out.push_back(line);
    });
    return out;
}

std::vector<Md5Entry> ParseMd5sums(std::string_view text) {
    std::vector<Md5Entry> out;
    ForEachLine(text, [&](std::string_view line) {
        constexpr std::size_t kDigits = 32;
        // The digits, two spaces (md5sum's text mode; " *" is its binary
        // mode), and a path that is not empty.
        if (line.size() < kDigits + 3 ||
            !std::all_of(line.begin(), line.begin() + kDigits, IsHex) || line[kDigits] != ' ' ||
            (line[kDigits + 1] != ' ' && line[kDigits + 1] != '*'))
            return;
        // Leading slashes are dropped and one is put back, so "usr/bin/x" and "/usr/bin/x" both
        // become "/usr/bin/x", the form ParseList's paths have and DpkgDatabase looks up.
        std::string_view path = line.substr(kDigits + 2);
        while (!path.empty() && path.front() == '/')
            path.remove_prefix(1);
        if (path.empty())
            return;
        Md5Entry e;
        e.digest.assign(line.substr(0, kDigits));
        std::transform(e.digest.begin(), e.digest.end(), e.digest.begin(),
                       [](char c) { return c >= 'A' && c <= 'F' ? char(c - 'A' + 'a') : c; });
        e.path = "/";
        e.path.append(path);
        out.push_back(std::move(e));
    });
    return out;
}

std::vector<Diversion> ParseDiversions(std::string_view text) {
    std::vector<Diversion> out;
    std::vector<std::string_view> lines;
    // Groups go by position alone, so an empty line counts as one of the three. With seven lines,
    // two groups are read and the seventh is ignored.
    ForEachLine(text, [&](std::string_view line) { lines.push_back(line); });
    // A file cut short leaves a last group incomplete: it is no diversion.
    for (std::size_t i = 0; i + 2 < lines.size(); i += 3) {
        const std::string_view from = lines[i], to = lines[i + 1], package = lines[i + 2];
        // A bad group is skipped whole, and the next still starts three lines further on.
        if (from.size() < 2 || from.front() != '/' || to.size() < 2 || to.front() != '/' ||
            package.empty() || from == to)
            continue;
        out.push_back({std::string(from), std::string(to), std::string(package)});
    }
    return out;
}

std::vector<PackageVersion> ParseStatus(std::string_view text) {
    std::vector<PackageVersion> out;
    PackageVersion current;
    // Runs at each blank line and once after the last. The reset keeps one package's fields out of
    // the next, and repeated blank lines add nothing because the name is empty.
    const auto finish = [&] {
        if (!current.name.empty() && !current.version.empty())
            out.push_back(std::move(current));
        current = PackageVersion{};
    };
    ForEachLine(text, [&](std::string_view line) {
        if (TrimSpace(line).empty()) {
            finish();
            return;
        }
        // Continuation lines (a description's) start with a space.
        if (line.front() == ' ' || line.front() == '\t')
            return;
        // Splits at the first colon only, so "Version: 1:2.3" keeps its value "1:2.3".
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            return;
        const std::string_view field = line.substr(0, colon);
        const std::string_view value = TrimSpace(line.substr(colon + 1));
        // The space in the Status test matters: "install ok installed" matches, "install ok
        // not-installed" does not.
        if (field == "Package")
            current.name.assign(value);
        else if (field == "Architecture")
            current.architecture.assign(value);
        else if (field == "Version")
            current.version.assign(value);
        else if (field == "Status")
            current.installed = value.ends_with(" installed");
    });
    // The last package may have no blank line after it.
    finish();
    return out;
}

} // namespace trust::dpkg

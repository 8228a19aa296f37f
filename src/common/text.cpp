#include "common/text.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#ifdef _WIN32
#include "common/wide_text.h"
#include "common/windows_api.h"
#else
#include <langinfo.h>
#include <locale.h>
#endif

namespace common {

std::string HexId(std::uint32_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(8, '0');
    for (int i = 7; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
    return text;
}

std::string LowerHex(std::span<const unsigned char> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const unsigned char b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 0xF];
    }
    return text;
}

std::uint32_t ParseHexId(std::string_view text) {
    std::uint64_t value = 0;
    bool any = false;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else {
            any = false;
            break;
        }
        value = (value << 4) | static_cast<unsigned>(digit);
        any = true;
        if (value > 0xFFFFFFFFu)
            break;
    }
    if (!any || value > 0xFFFFFFFFu)
        throw std::invalid_argument("'$" + std::string(text) + "' is not a valid integer value");
    return static_cast<std::uint32_t>(value);
}

const PathSyntax& NativePathSyntax() {
#ifdef _WIN32
    static const PathSyntax syntax{"\\:"};
#else
    static const PathSyntax syntax{"/", true};
#endif
    return syntax;
}

PathParts SplitPath(std::string_view path, const PathSyntax& syntax) {
    if (syntax.absoluteOnly &&
        (path.empty() || syntax.separators.find(path.front()) == std::string_view::npos))
        return {std::string(), std::string(path)};
    std::size_t cut = 0; // index after the last separator
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (syntax.separators.find(path[i]) != std::string_view::npos)
            cut = i + 1;
    }
    return {std::string(path.substr(0, cut)), std::string(path.substr(cut))};
}

std::string JoinPath(std::string_view folder, std::string_view name, const PathSyntax& syntax) {
    const char sep = syntax.separators.empty() ? '/' : syntax.separators.front();
    std::string file(folder);
    // A folder that already ends with the separator keeps it; an empty folder or
    // one that ends otherwise (a drive "C:") gets exactly one.
    if (file.empty() || file.back() != sep || SplitPath(file, syntax).name.size() != 0)
        file += sep;
    file += name;
    return file;
}

std::string FormatCount(std::uint64_t value, std::string_view separator) {
    if (value == 0)
        return {};
    const std::string digits = std::to_string(value);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3 * separator.size());
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (digits.size() - i) % 3 == 0)
            out += separator;
        out += digits[i];
    }
    return out;
}

std::string ThousandSeparatorOf(const char* localeName) {
    std::string sep = ",";
#ifdef _WIN32
    // Windows has no named POSIX locales; the user's settings are the only source.
    (void)localeName;
    wchar_t buf[8] = {};
    // The count includes the NUL: one character is one UTF-16 unit or a
    // surrogate pair.
    const int n = ::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, buf, 8);
    const bool single = n == 2 && (buf[0] < 0xD800 || buf[0] > 0xDFFF);
    const bool pair = n == 3 && IS_SURROGATE_PAIR(buf[0], buf[1]);
    if (single || pair) {
        std::string utf8 = Utf8FromWide(std::wstring_view(buf, static_cast<std::size_t>(n - 1)));
        if (!utf8.empty())
            sep = std::move(utf8);
    }
#else
    if (locale_t loc = newlocale(LC_NUMERIC_MASK, localeName, locale_t(0))) {
        const char* s = nl_langinfo_l(THOUSEP, loc);
        if (s && std::char_traits<char>::length(s) == 1)
            sep = s;
        freelocale(loc);
    }
#endif
    return sep;
}

const std::string& LocaleThousandSeparator() {
    // "" asks for the locale the environment names, as setlocale does.
    static const std::string sep = ThousandSeparatorOf("");
    return sep;
}

std::string FormatCount(std::uint64_t value) {
    return FormatCount(value, LocaleThousandSeparator());
}

std::size_t Utf8Prefix(std::string_view utf8, std::size_t room) {
    if (utf8.size() <= room)
        return utf8.size();
    // Back to the first byte of the character the cut would fall into; a
    // character is at most four bytes, so three steps at most.
    std::size_t n = room;
    for (int step = 0; step < 3 && n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80;
         ++step)
        --n;
    return n;
}

int CompareText(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        int x = static_cast<unsigned char>(a[i]);
        int y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z')
            x -= 'a' - 'A';
        if (y >= 'a' && y <= 'z')
            y -= 'a' - 'A';
        if (x != y)
            return x - y;
    }
    // Cell texts are far shorter than INT_MAX, so the difference fits.
    return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

std::int64_t CellNumber(std::string_view text, std::string_view strip) {
    // Parsed in place, without a stripped copy: a sort reads every cell of the
    // column many times. Accepts what from_chars takes after an optional "+".
    enum { Start, AfterPlus, Digits } state = Start;
    bool negative = false, any = false;
    std::uint64_t magnitude = 0;
    const std::uint64_t limit = std::uint64_t{1} << 63; // |INT64_MIN|
    for (const char c : text) {
        if (strip.find(c) != std::string_view::npos)
            continue;
        if (state == Start && c == '+') {
            state = AfterPlus;
            continue;
        }
        if (state != Digits && c == '-') {
            negative = true;
            state = Digits;
            continue;
        }
        state = Digits;
        if (c < '0' || c > '9')
            return 0;
        // Checked before the step: a number past 64 bits must not wrap round
        // into a small one, it is no number here at all.
        const unsigned digit = static_cast<unsigned>(c - '0');
        const std::uint64_t most = negative ? limit : limit - 1;
        if (magnitude > (most - digit) / 10)
            return 0;
        magnitude = magnitude * 10 + digit;
        any = true;
    }
    if (!any)
        return 0;
    return negative ? static_cast<std::int64_t>(0 - magnitude)
                    : static_cast<std::int64_t>(magnitude);
}

int CompareNumber(std::string_view a, std::string_view b, std::string_view strip) {
    const std::int64_t x = CellNumber(a, strip);
    const std::int64_t y = CellNumber(b, strip);
    return x < y ? -1 : (x > y ? 1 : 0);
}

} // namespace common

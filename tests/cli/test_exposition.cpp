// Prometheus's text format as the metrics command writes it: label values
// from outside escaped so that a collector reads back the same name, and the
// same document for the same answer.

#include "cli/exposition.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using cli::exposition::Family;
using cli::exposition::LabelValue;
using cli::exposition::Write;

TEST(Exposition, LabelValuesFromOutsideAreEscaped) {
    const struct {
        std::string value;
        std::string written;
    } cases[] = {
        {"/usr/lib/libc.so.6", "/usr/lib/libc.so.6"},
        {"a\"b", "a\\\"b"},
        {"C:\\Windows\\system32", "C:\\\\Windows\\\\system32"},
        {"two\nlines", "two\\nlines"},
        // A backslash and n in the name itself stay two characters apart
        // from an escaped line feed.
        {"\\n", "\\\\n"},
        {"\\\"\n", "\\\\\\\"\\n"},
        // Everything else of UTF-8 passes, tab and carriage return too.
        {"드로빅\t\r}{,=", "드로빅\t\r}{,="},
        // Bytes that are not UTF-8 become U+FFFD, as in JSON.
        {"bad\xff\xfe.so", "bad\xEF\xBF\xBD\xEF\xBF\xBD.so"},
        {"cut\xED\x95", "cut\xEF\xBF\xBD"},
        {std::string("nul\0byte", 8), std::string("nul\0byte", 8)},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LabelValue(c.value), c.written) << c.value;
}

TEST(Exposition, FamiliesInOrderWithHelpTypeAndSortedSeries) {
    Family stale{"drovik_stale", "Back\\slash and\nnewline", "gauge", {"path", "unit"}, {}};
    stale.series[{"/b", "z.service"}] = 1;
    stale.series[{"/a\"", ""}] = 2;
    stale.series[{"/a", "x.service"}] = 3;
    Family none{"drovik_none", "No series", "gauge", {"path"}, {}};
    Family seconds{"drovik_seconds", "Time", "gauge", {}, {}};
    seconds.series[{}] = 0.125;
    const Family families[] = {stale, none, seconds};
    EXPECT_EQ(Write(families), "# HELP drovik_stale Back\\\\slash and\\nnewline\n"
                               "# TYPE drovik_stale gauge\n"
                               "drovik_stale{path=\"/a\",unit=\"x.service\"} 3\n"
                               "drovik_stale{path=\"/a\\\"\",unit=\"\"} 2\n"
                               "drovik_stale{path=\"/b\",unit=\"z.service\"} 1\n"
                               "# HELP drovik_none No series\n"
                               "# TYPE drovik_none gauge\n"
                               "# HELP drovik_seconds Time\n"
                               "# TYPE drovik_seconds gauge\n"
                               "drovik_seconds 0.125\n");
}

TEST(Exposition, NamesThatBecomeTheSameTextAreOneSeries) {
    // A collector rejects a whole file that holds one series twice.
    Family f{"drovik_files", "Files", "gauge", {"path"}, {}};
    f.series[{"/lib/\xff.so"}] = 1;
    f.series[{"/lib/\xfe.so"}] = 2;
    f.series[{"/lib/\xEF\xBF\xBD.so"}] = 4;
    const Family families[] = {f};
    EXPECT_EQ(Write(families), "# HELP drovik_files Files\n# TYPE drovik_files gauge\n"
                               "drovik_files{path=\"/lib/\xEF\xBF\xBD.so\"} 7\n");
}

TEST(Exposition, AMistakeInOurOwnNamesIsRefused) {
    const std::vector<Family> wrong = {
        {"drovik-files", "", "gauge", {}, {}},
        {"9drovik", "", "gauge", {}, {}},
        {"drovik_files", "", "gauge", {"bad:label"}, {}},
        {"drovik_files", "", "gauge", {"path", "unit"}, {{{"only one"}, 1}}},
    };
    for (const Family& f : wrong)
        EXPECT_THROW(Write(std::span(&f, 1)), std::logic_error) << f.name;
}

} // namespace

// The console program's three output forms, each read back the way a script
// or a person would read it.

#include "cli/output.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

using namespace cli;

namespace {

// RFC 4180 read back: quoted fields may hold commas, quotes (doubled) and line
// breaks; records end with CR LF.
std::vector<std::vector<std::string>> ReadCsv(const std::string& text) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            record.push_back(field);
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            record.push_back(field);
            field.clear();
            records.push_back(record);
            record.clear();
            ++i;
        } else if (c == '\r' || c == '\n') {
            ADD_FAILURE() << "a line break outside quotes at " << i;
        } else {
            field += c;
        }
    }
    EXPECT_TRUE(field.empty() && record.empty()) << "the last record has no CR LF";
    return records;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

const Table kTable{{{"PID", "pid"}, {"NAME", "name"}, {"PATH", "path"}},
                   {{std::int64_t{7}, std::string("작업관리자"), std::string("/opt/a,b/\"x\"")},
                    {std::int64_t{12345}, std::string("ls"), Cell{}},
                    {std::int64_t{-1}, std::string("two\r\nlines"), std::string("/bin/\xff\xfe")}}};

} // namespace

TEST(OutputTest, TextLinesColumnsUpByTheirWidthOnScreen) {
    const Table table{{{"PID", "pid"}, {"NAME", "name"}, {"PATH", "path"}},
                      {{std::int64_t{7}, std::string("작업관리자"), std::string("/opt/x")},
                       {std::int64_t{12345}, std::string("ls"), Cell{}},
                       {std::int64_t{42}, std::string("a-rather-long-name"), std::string("/y")}}};
    const std::vector<std::string> lines = Lines(Render(table, Format::Text));
    ASSERT_EQ(lines.size(), 4u);
    // Numbers are aligned on the right, under a header as wide as the widest;
    // a Korean character takes two columns; nothing is cut; a blank last cell
    // leaves no trailing blanks.
    EXPECT_EQ(lines[0], "  PID  NAME                PATH");
    EXPECT_EQ(lines[1], "    7  작업관리자          /opt/x");
    EXPECT_EQ(lines[2], "12345  ls");
    EXPECT_EQ(lines[3], "   42  a-rather-long-name  /y");
    EXPECT_EQ(DisplayWidth("작업관리자"), 10u);
    EXPECT_EQ(DisplayWidth("\xff" "a"), 2u); // a stray byte takes one column
}

TEST(OutputTest, CsvReadsBackFieldForField) {
    const auto records = ReadCsv(Render(kTable, Format::Csv));
    const std::vector<std::vector<std::string>> expected{
        {"pid", "name", "path"},
        {"7", "작업관리자", "/opt/a,b/\"x\""},
        {"12345", "ls", ""},
        {"-1", "two\r\nlines", "/bin/\xff\xfe"}};
    EXPECT_EQ(records, expected);
}

TEST(OutputTest, JsonIsOneArrayWithNumbersAsNumbersAndNullForBlanks) {
    const auto json = nlohmann::json::parse(Render(kTable, Format::Json));
    ASSERT_TRUE(json.is_array());
    ASSERT_EQ(json.size(), 3u);
    EXPECT_EQ(json[0]["pid"], 7);
    EXPECT_TRUE(json[0]["pid"].is_number_integer());
    EXPECT_EQ(json[0]["name"], "작업관리자");
    EXPECT_EQ(json[0]["path"], "/opt/a,b/\"x\"");
    EXPECT_TRUE(json[1]["path"].is_null());
    EXPECT_EQ(json[2]["name"], "two\r\nlines");
    // Bytes that are not UTF-8 cannot be JSON text: each becomes U+FFFD.
    EXPECT_EQ(json[2]["path"], "/bin/\xef\xbf\xbd\xef\xbf\xbd");
}

TEST(OutputTest, AnEmptyTableIsStillAWholeDocument) {
    const Table empty{{{"PID", "pid"}, {"NAME", "name"}}, {}};
    EXPECT_EQ(Render(empty, Format::Text), "PID  NAME\n");
    EXPECT_EQ(Render(empty, Format::Csv), "pid,name\r\n");
    EXPECT_EQ(nlohmann::json::parse(Render(empty, Format::Json)), nlohmann::json::array());
}

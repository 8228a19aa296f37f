// The console program's three output forms, each read back the way a script
// or a person would read it.

#include "cli/output.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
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

// Marks drawn over their letter take no column of their own, emoji take two:
// the column after them still lines up.
TEST(OutputTest, CombiningMarksAndEmojiTakeTheirColumnsOnScreen) {
    struct Case {
        const char* text;
        std::size_t width;
    } const cases[] = {
        {"cafe\u0301", 4},           // e and a combining acute accent
        {"caf\u00e9", 4},            // the same, composed
        {"\U0001F600", 2},           // an emoji
        {"\U0001F468\u200D\U0001F4BB", 4}, // two emoji joined: the joiner takes none
        {"\u200B|", 1},              // a zero-width space
        {"\u0915\u094D\u0937", 2},  // Devanagari with its virama
        {"\u3042\uFF21", 4},         // hiragana, a fullwidth letter
    };
    for (const Case& c : cases)
        EXPECT_EQ(DisplayWidth(c.text), c.width) << c.text;

    const Table table{{{"NAME", "name"}, {"PID", "pid"}},
                      {{std::string("cafe\u0301"), std::int64_t{1}},
                       {std::string("\U0001F600x"), std::int64_t{2}},
                       {std::string("plain"), std::int64_t{3}}}};
    const std::vector<std::string> lines = Lines(Render(table, Format::Text));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "NAME   PID");
    EXPECT_EQ(lines[1], "cafe\u0301     1");
    EXPECT_EQ(lines[2], "\U0001F600x      2");
    EXPECT_EQ(lines[3], "plain    3");
}

namespace {

// The text form's escapes read back: \xHH is the byte HH, any other backslash
// is itself.
std::string Unescape(const std::string& text) {
    const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' && hex(text[i + 2]) &&
            hex(text[i + 3])) {
            out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// What a terminal could take as a command: C0 but the line end, DEL, and C1
// whether UTF-8 (C2 80..9F) or a bare byte.
bool HasControls(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if ((b < 0x20 && b != '\n') || b == 0x7f || (b >= 0x80 && b <= 0x9f && (i == 0 ||
                                                          static_cast<unsigned char>(text[i - 1]) == 0xc2 ||
                                                          static_cast<unsigned char>(text[i - 1]) < 0x80)))
            return true;
    }
    return false;
}

} // namespace

// A name from another user may hold a terminal's commands or line breaks: as
// text it is shown escaped, visibly, on its own row, and reads back to the
// very bytes it was.
TEST(OutputTest, TextShowsControlCharactersEscapedAndEveryRowOnOneLine) {
    struct Case {
        std::string name;
        std::string shown;
    } const cases[] = {
        {"ev\x1b[31mil\x1b]0;title\x07", "ev\\x1b[31mil\\x1b]0;title\\x07"},
        {"two\nlines\r\n", "two\\x0alines\\x0d\\x0a"},
        {"tab\tdel\x7f", "tab\\x09del\\x7f"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"csi\xc2\x9b" "2J", "csi\\xc2\\x9b2J"},     // C1, as UTF-8
        {"nbsp\xc2\xa0ok", "nbsp\xc2\xa0ok"},          // past C1: a character like any other
        {"\xff\xfe" "odd", "\\xff\\xfeodd"},          // bytes that are not UTF-8
        {"\xc0\x80\xed\xa0\x80", "\\xc0\\x80\\xed\\xa0\\x80"}, // overlong NUL, a surrogate
        {"\xe2\x82", "\\xe2\\x82"},                  // cut short
        {"C:\\windows\\system32\\ntdll.dll", "C:\\windows\\system32\\ntdll.dll"},
        {"\\x41 as typed", "\\x5cx41 as typed"},       // a backslash that would read as an escape
        {"\\\x1b", "\\\\x1b"},                        // a backslash, then ESC
        {"end\\", "end\\"},
        {"작업관리자 😀", "작업관리자 😀"},
    };
    Table table{{{"NAME", "name"}, {"PID", "pid"}}, {}};
    for (const Case& c : cases) {
        table.rows.push_back({c.name, std::int64_t{7}});
        EXPECT_EQ(EscapeText(c.name), c.shown);
        EXPECT_EQ(Unescape(EscapeText(c.name)), c.name) << c.shown;
        EXPECT_FALSE(HasControls(EscapeText(c.name))) << c.shown;
    }
    const std::string text = Render(table, Format::Text);
    EXPECT_FALSE(HasControls(text)) << text;
    const std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), table.rows.size() + 1);
    // Columns line up on the escaped text: every PID ends where the header's does.
    for (const std::string& line : lines)
        EXPECT_EQ(DisplayWidth(line), DisplayWidth(lines[0])) << line;
}

TEST(OutputTest, CsvReadsBackFieldForField) {
    const auto records = ReadCsv(Render(kTable, Format::Csv));
    const std::vector<std::vector<std::string>> expected{
        {"pid", "name", "path"},
        {"7", "작업관리자", "/opt/a,b/\"x\""},
        {"12345", "ls", ""},
        {"-1", "two\r\nlines", "/bin/\xef\xbf\xbd\xef\xbf\xbd"}};
    EXPECT_EQ(records, expected);
}

// CSV readers decode UTF-8 and stop at a stray byte: CSV replaces each as JSON
// does, so that both forms say the same of a name.
TEST(OutputTest, CsvIsValidUtf8AndAgreesWithJson) {
    const std::vector<std::string> names{"\xff\xfe" "odd", "cut\xe2\x82" "short", "\xc0\x80",
                                         "\xed\xa0\x80x", "\xf4\x90\x80\x80", "fine 드로빅"};
    Table table{{{"NAME", "name"}}, {}};
    for (const std::string& name : names)
        table.rows.push_back({name});
    const auto records = ReadCsv(Render(table, Format::Csv));
    const auto json = nlohmann::json::parse(Render(table, Format::Json));
    ASSERT_EQ(records.size(), names.size() + 1);
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(records[i + 1][0], json[i]["name"].get<std::string>()) << names[i];
        // A strict decoder takes it: JSON text refuses any byte that is not UTF-8.
        EXPECT_TRUE(nlohmann::json::accept("\"" + records[i + 1][0] + "\"")) << names[i];
    }
    EXPECT_EQ(records.back()[0], "fine 드로빅");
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

// A list cell (the processes of a unit, its files) is a JSON array; text and
// CSV write it as one CSV record of its values, which a script splits with
// the CSV reader it already has, whatever the values hold.
TEST(OutputTest, ListCellsAreJsonArraysAndOneCsvRecordElsewhere) {
    struct Case {
        List list;
        std::string joined; // as the CSV field holds it, and text before its escapes
        nlohmann::json json;
    } const cases[] = {
        {{std::int64_t{101}, std::int64_t{7}}, "101,7", {101, 7}},
        {{std::string("/usr/lib/a.so"), std::string("/opt/b,c.so")},
         "/usr/lib/a.so,\"/opt/b,c.so\"",
         {"/usr/lib/a.so", "/opt/b,c.so"}},
        {{std::string("say \"hi\""), std::string("two\nlines")},
         "\"say \"\"hi\"\"\",\"two\nlines\"",
         {"say \"hi\"", "two\nlines"}},
        {{}, "", nlohmann::json::array()},
        // An empty name is told from a missing one.
        {{std::string(""), Value{}, std::string("x")}, "\"\",,x", {"", nullptr, "x"}},
    };
    Table table{{{"ID", "id"}, {"ITEMS", "items"}}, {}};
    for (std::size_t i = 0; i < std::size(cases); ++i)
        table.rows.push_back({std::int64_t(i), cases[i].list});

    const auto json = nlohmann::json::parse(Render(table, Format::Json));
    const auto csv = ReadCsv(Render(table, Format::Csv));
    const std::vector<std::string> text = Lines(Render(table, Format::Text));
    ASSERT_EQ(csv.size(), std::size(cases) + 1);
    ASSERT_EQ(text.size(), std::size(cases) + 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.joined);
        EXPECT_EQ(json[i]["items"], c.json);
        EXPECT_EQ(csv[i + 1][1], c.joined);
        // The field read as a record gives the values back.
        if (!c.list.empty()) {
            const auto values = ReadCsv(c.joined + "\r\n");
            ASSERT_EQ(values.size(), 1u);
            ASSERT_EQ(values[0].size(), c.list.size());
            for (std::size_t v = 0; v < c.list.size(); ++v)
                EXPECT_EQ(values[0][v], c.json[v].is_null() ? ""
                                        : c.json[v].is_string()
                                            ? c.json[v].get<std::string>()
                                            : c.json[v].dump());
        }
        // Text escapes it as any cell, so its line break shows as \x0a.
        const std::string shown = " " + std::to_string(i) + "  " + EscapeText(c.joined);
        EXPECT_EQ(text[i + 1], shown.substr(0, shown.find_last_not_of(' ') + 1));
    }
    // A list of numbers is still text: aligned on the left, under its header.
    EXPECT_EQ(text[0], "ID  ITEMS");
    EXPECT_EQ(text[1], " 0  101,7");
}

// A list's rows without a toolkit: a recording peer stands in for the view and
// echoes a requested selection back as a native control does.

#include "platform/ui/listitems.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

class RecordingPeer : public ui::TListItemsPeer {
public:
    ui::TListItems items{*this};
    std::vector<std::string> events;
    // What the selection state reads while a report is being made.
    std::vector<std::string> selectedDuringReport;
    std::function<void(ui::TListItem*, bool)> onSelect;

    ui::TListItem* Add(const std::string& caption) {
        ui::TListItem* item = items.Add();
        item->SetCaption(caption);
        return item;
    }
    ui::TListItem* Row(const std::string& caption) const {
        for (int i = 0; i < items.Count(); ++i)
            if (items.Item(i)->Caption() == caption)
                return items.Item(i);
        return nullptr;
    }
    std::vector<std::string> Captions() const {
        std::vector<std::string> captions;
        for (int i = 0; i < items.Count(); ++i)
            captions.push_back(items.Item(i)->Caption());
        return captions;
    }
    std::vector<std::string> Take() { return std::exchange(events, {}); }

    void BeginInsertRows(int first, int last) override {
        events.push_back("insert " + std::to_string(first) + "-" + std::to_string(last));
    }
    void EndInsertRows() override {
        events.push_back("inserted " + std::to_string(items.Announced()));
    }
    void BeginReset() override {
        events.push_back("reset");
        // The native control drops its selection with its rows, and says so.
        items.SelectionMovedTo(nullptr);
    }
    void EndReset() override { events.push_back("reset done"); }
    void RowChanged(int row) override { events.push_back("changed " + std::to_string(row)); }
    void BeginReorder() override { events.push_back("reorder"); }
    void EndReorder() override { events.push_back("reorder done"); }
    void PostFlush() override { events.push_back("post"); }
    void SelectRow(int row) override { items.SelectionMovedTo(items.Item(row)); }
    void ItemSelected(ui::TListItem* item, bool selected) override {
        events.push_back(item->Caption() + (selected ? "+" : "-"));
        selectedDuringReport.push_back(items.Selected() ? items.Selected()->Caption() : "");
        if (onSelect)
            onSelect(item, selected);
    }
};

using Events = std::vector<std::string>;

// A fill is announced once, when control is back in the event loop, or at the
// end of an update; changes to rows the view has not been told of are not news.
TEST(ListItems, NewRowsAreAnnouncedInOneBatch) {
    RecordingPeer list;
    list.Add("a");
    list.Add("b")->SubItems().Add("cell");
    list.Add("c");
    EXPECT_EQ(list.Take(), (Events{"post"}));
    EXPECT_EQ(list.items.Announced(), 0);

    list.items.PostedFlush();
    EXPECT_EQ(list.Take(), (Events{"insert 0-2", "inserted 3"}));

    list.Row("b")->SubItems().Set(0, "new");
    list.items.BeginUpdate();
    list.Add("d");
    list.Add("e");
    list.items.PostedFlush(); // held back by the update
    list.items.EndUpdate();
    list.items.PostedFlush(); // nothing left
    EXPECT_EQ(list.Take(), (Events{"changed 1", "post", "insert 3-4", "inserted 5"}));

    list.items.Clear();
    list.Add("f");
    EXPECT_EQ(list.Take(), (Events{"reset", "reset done", "post"}));
    EXPECT_EQ(list.items.Count(), 1);
    EXPECT_EQ(list.items.Announced(), 0);
}

// AlphaSort's rule: Data 0, Item1 first when Compare < 0, equal rows in their
// previous order; rows not yet announced are announced before the reorder.
TEST(ListItems, SortIsStableThroughTheComparison) {
    struct Case {
        const char* name;
        int (*compare)(const std::string&, const std::string&);
        Events order;
    } cases[] = {
        // By the first letter only: b1 and b2, a1 and a2 tie.
        {"ascending",
         [](const std::string& a, const std::string& b) { return a[0] - b[0]; },
         {"a1", "a2", "b1", "b2", "c"}},
        {"descending",
         [](const std::string& a, const std::string& b) { return b[0] - a[0]; },
         {"c", "b1", "b2", "a1", "a2"}},
        // Only the sign counts, not the size.
        {"large values",
         [](const std::string& a, const std::string& b) {
             return a[0] < b[0] ? -1000 : a[0] > b[0] ? 7 : 0;
         },
         {"a1", "a2", "b1", "b2", "c"}},
        {"all equal",
         [](const std::string&, const std::string&) { return 0; },
         {"b1", "a1", "c", "b2", "a2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPeer list;
        for (const char* caption : {"b1", "a1", "c", "b2", "a2"})
            list.Add(caption);
        list.Take();
        std::vector<int> data;
        list.items.SortByCompare([&](ui::TListItem* a, ui::TListItem* b, int d, int& compare) {
            data.push_back(d);
            compare = c.compare(a->Caption(), b->Caption());
        });
        EXPECT_EQ(list.Captions(), c.order);
        for (int i = 0; i < list.items.Count(); ++i)
            EXPECT_EQ(list.items.Item(i)->Index(), i);
        EXPECT_EQ(std::count(data.begin(), data.end(), 0), static_cast<long>(data.size()));
        EXPECT_EQ(list.Take(), (Events{"insert 0-4", "inserted 5", "reorder", "reorder done"}));
    }

    // Enough rows for a sort that is not stable to show it: ties keep add order.
    RecordingPeer list;
    for (int i = 0; i < 300; ++i)
        list.Add(std::string(1, char('a' + (i * 7) % 3)) + std::to_string(1000 + i));
    list.items.SortByCompare([](ui::TListItem* a, ui::TListItem* b, int, int& compare) {
        compare = a->Caption()[0] - b->Caption()[0];
    });
    for (int i = 1; i < list.items.Count(); ++i) {
        const std::string& before = list.items.Item(i - 1)->Caption();
        const std::string& after = list.items.Item(i)->Caption();
        ASSERT_TRUE(before[0] < after[0] || (before[0] == after[0] && before < after))
            << before << " before " << after;
    }
}

// The row that lost the selection is reported before the one that gained it,
// both after the selection has moved; emptying the list reports nothing.
TEST(ListItems, SelectionReportsTheLostRowFirst) {
    struct Step {
        const char* select; // a caption; "" for no row; "clear" empties the list
        bool native;        // reported by the native control (a click) rather than asked for
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        Events reports;
        Events selectedDuringReports;
        const char* selected;
    } cases[] = {
        {"select one", {{"a", false}}, {"a+"}, {"a"}, "a"},
        {"move", {{"a", false}, {"b", false}}, {"a+", "a-", "b+"}, {"a", "b", "b"}, "b"},
        {"move by click", {{"a", true}, {"c", true}}, {"a+", "a-", "c+"}, {"a", "c", "c"}, "c"},
        {"again", {{"a", false}, {"a", true}}, {"a+"}, {"a"}, "a"},
        {"deselect", {{"b", false}, {"", false}}, {"b+", "b-"}, {"b", ""}, ""},
        {"nothing to deselect", {{"", false}}, {}, {}, ""},
        {"clear", {{"b", false}, {"clear", false}, {"", true}}, {"b+"}, {"b"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPeer list;
        for (const char* caption : {"a", "b", "c"})
            list.Add(caption);
        list.Take();
        for (const Step& step : c.steps) {
            const std::string select = step.select;
            if (select == "clear")
                list.items.Clear();
            else if (step.native)
                list.items.SelectionMovedTo(list.Row(select));
            else
                list.items.SetSelected(list.Row(select));
        }
        Events reports;
        for (const std::string& event : list.events)
            if (event.back() == '+' || event.back() == '-')
                reports.push_back(event);
        EXPECT_EQ(reports, c.reports);
        EXPECT_EQ(list.selectedDuringReport, c.selectedDuringReports);
        ui::TListItem* selected = list.items.Selected();
        EXPECT_EQ(selected ? selected->Caption() : "", c.selected);
        EXPECT_EQ(list.items.SelCount(), selected ? 1 : 0);
        for (int i = 0; i < list.items.Count(); ++i)
            EXPECT_EQ(list.items.Item(i)->Selected(), list.items.Item(i) == selected);
    }
}

// A row's own Selected and SetSelected go through the list; a row that is not
// selected cannot be deselected.
TEST(ListItems, RowSelectsAndDeselectsItself) {
    RecordingPeer list;
    ui::TListItem* a = list.Add("a");
    ui::TListItem* b = list.Add("b");
    list.Take();
    b->SetSelected(true);
    a->SetSelected(false);
    EXPECT_TRUE(b->Selected());
    b->SetSelected(false);
    EXPECT_FALSE(b->Selected());
    EXPECT_EQ(list.Take(), (Events{"insert 0-1", "inserted 2", "b+", "b-"}));
}

// A handler that empties the list when the old row is reported leaves no row
// to report as gained.
TEST(ListItems, HandlerEmptyingTheListEndsTheReports) {
    RecordingPeer list;
    list.Add("a");
    list.Add("b");
    list.items.SetSelected(list.Row("a"));
    list.onSelect = [&](ui::TListItem*, bool selected) {
        if (!selected)
            list.items.Clear();
    };
    list.items.SetSelected(list.Row("b"));
    EXPECT_EQ(list.Take(),
              (Events{"post", "insert 0-1", "inserted 2", "a+", "a-", "reset", "reset done"}));
    EXPECT_EQ(list.items.Selected(), nullptr);
}

// An in-place edit that leaves the text as it was keeps the caption's bytes,
// even those the conversion does not give back, and tells the view nothing.
TEST(ListItems, EditCommitKeepsTheBytesOfAnUnchangedText) {
    // A lossy conversion, as drawing a name that is not valid UTF-8 is.
    const auto shown = [](const std::string& bytes) {
        std::u32string text;
        for (unsigned char c : bytes)
            text += c < 0x80 ? char32_t(c) : U'\uFFFD';
        return text;
    };
    const auto toBytes = [](const std::u32string& text) {
        std::string bytes;
        for (char32_t c : text)
            bytes += c < 0x80 ? char(c) : '?';
        return bytes;
    };
    struct Case {
        std::string before;
        std::u32string edited; // empty: the text as shown
        std::string after;
        Events events;
    } cases[] = {
        {"bad\xff.dll", U"", "bad\xff.dll", {}},
        {"plain.dll", U"", "plain.dll", {}},
        {"bad\xff.dll", U"bad.dll", "bad.dll", {"changed 0"}},
        {"bad\xff.dll", U"bad\uFFFD.dlx", "bad?.dlx", {"changed 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        RecordingPeer list;
        ui::TListItem* row = list.Add(c.before);
        list.items.Flush();
        list.Take();
        const std::u32string from = shown(row->Caption());
        row->CommitCaption(from, c.edited.empty() ? from : c.edited, toBytes);
        EXPECT_EQ(row->Caption(), c.after);
        EXPECT_EQ(list.Take(), c.events);
    }
}

} // namespace

// What typing in a list finds: a caption's beginning, A to Z in either case,
// from the row the search starts at and round from the top, among the rows
// the view knows.
TEST(ListItems, TypingFindsTheNextCaptionThatBeginsWithTheKeys) {
    RecordingPeer list;
    for (const char* caption :
         {"kernel32.dll", "KERNELBASE.dll", "ntdll.dll", "Ärger.dll", "ärger.dll", "user32.dll"})
        list.Add(caption);
    list.items.Flush();
    list.Add("kernel-late.dll"); // not yet announced
    struct Case {
        const char* typed;
        int start, found;
    };
    for (const Case& c : std::vector<Case>{
             {"kernel", 0, 0},
             {"Kernel", 1, 1},
             {"KERNELB", 0, 1},
             {"kernel", 2, 0},  // round from the top
             {"kernel", 99, 0}, // a start past the rows is the top
             {"n", -1, 2},
             {"ä", 0, 4}, // outside A to Z the case counts
             {"Ä", 4, 3},
             {"kernel-", 0, -1},
             {"user32.dll.mui", 0, -1},
             {"", 2, 2},
         }) {
        SCOPED_TRACE(std::string(c.typed) + " from " + std::to_string(c.start));
        EXPECT_EQ(list.items.FindCaption(c.typed, c.start), c.found);
    }
    ui::TListItems none(list);
    EXPECT_EQ(none.FindCaption("k", 0), -1);
}

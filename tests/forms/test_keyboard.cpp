// The keyboard rules that need no toolkit: access-key marks and which key
// presses may run a window's shortcuts, fed as plain events.

#include "platform/ui/keyboard.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(StripHotkey, RemovesAccessMarks) {
    struct Case {
        const char* caption;
        const char* text;
    } cases[] = {{"프로세스 끝내기(&T)", "프로세스 끝내기(T)"},
                 {"&File", "File"},
                 {"Save && Exit", "Save & Exit"},
                 {"A&&&B", "A&B"},
                 {"trailing&", "trailing"},
                 {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(ui::StripHotkey(c.caption), c.text) << c.caption;
}

// One step of what reaches a window: a press (first or repeat), a release, or
// the window losing the keyboard to another one.
struct Step {
    enum Kind { Press, Repeat, Release, Interrupt } kind;
    int key = 0;
    bool menu = false;
    bool acts = false; // for presses: may the window's shortcuts take it
};

TEST(ShortCutGate, RepeatsActOnlyWhereTheKeyWentDown) {
    constexpr int Enter = 1, F5 = 2;
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"a held key repeats its shortcut",
         {{Step::Press, Enter, false, true}, {Step::Repeat, Enter, false, true}}},
        {"a modal window took the keyboard in between",
         {{Step::Press, Enter, false, true},
          {Step::Interrupt},
          {Step::Repeat, Enter, false, false},
          {Step::Repeat, Enter, false, false},
          {Step::Press, Enter, false, true},
          {Step::Repeat, Enter, false, true}}},
        {"repeats of a key that went down elsewhere", {{Step::Repeat, Enter, false, false}}},
        {"another key went down meanwhile",
         {{Step::Press, Enter, false, true},
          {Step::Press, F5, false, true},
          {Step::Repeat, Enter, false, false},
          {Step::Repeat, F5, false, true}}},
        {"released, then repeats without a press",
         {{Step::Press, Enter, false, true},
          {Step::Release, Enter},
          {Step::Repeat, Enter, false, false}}},
        {"the menu has the keyboard",
         {{Step::Press, Enter, true, false},
          {Step::Repeat, Enter, false, false},
          {Step::Press, Enter, false, true}}},
    };
    for (const auto& c : cases) {
        ui::TShortCutGate gate;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            switch (s.kind) {
            case Step::Press:
            case Step::Repeat:
                EXPECT_EQ(gate.Press(s.key, s.kind == Step::Repeat, s.menu), s.acts)
                    << c.name << ", step " << i;
                break;
            case Step::Release:
                gate.Release(s.key);
                break;
            case Step::Interrupt:
                gate.Interrupt();
                break;
            }
        }
    }
}

} // namespace

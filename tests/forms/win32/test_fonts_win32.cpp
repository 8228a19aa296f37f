// Which face draws a text on Win32: a face without Hangul keeps Latin texts
// (the About box's title in its own face) and gives way to a Korean face only
// where the text needs it.

#include "platform/ui/win32/backend.h"

#include <gtest/gtest.h>
#include <string>

namespace {

std::wstring FaceOf(HFONT font) {
    LOGFONTW logical{};
    GetObjectW(font, sizeof logical, &logical);
    return logical.lfFaceName;
}

TEST(Win32Fonts, AFaceWithoutHangulKeepsLatinTextsAndGivesWayForKorean) {
    // Wine's and Windows' Tahoma have no Hangul of their own.
    const ui::TFont tahoma{"Tahoma", -29, ui::fsBold | ui::fsItalic, ui::clRed};
    const HFONT forControls = ui::win32::FontHandle(tahoma);
    ASSERT_NE(FaceOf(forControls), L"Tahoma") << "no Korean face installed to give way to";

    struct Case {
        const wchar_t* text;
        bool ownFace;
    } cases[] = {
        {L"Drovik DLL Info", true},
        {L"Copyright (c) 2026\r\n\tv1.7", true},
        {L"", true},
        {L"확인", false},
        {L"Drovik 네이버 카페", false},
    };
    for (const Case& c : cases) {
        const HFONT drawn = ui::win32::FontHandleFor(tahoma, c.text);
        EXPECT_EQ(FaceOf(drawn), c.ownFace ? std::wstring(L"Tahoma") : FaceOf(forControls))
            << "case " << (&c - cases);
        // The same font each time: made once, not per drawing.
        EXPECT_EQ(drawn, ui::win32::FontHandleFor(tahoma, c.text));
    }
}

} // namespace

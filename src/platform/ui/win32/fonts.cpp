#include "platform/ui/win32/fonts.h"

#include "platform/ui/rules.h"
#include "platform/ui/win32/gdi.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace ui::win32 {

namespace {

int CALLBACK FaceFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}
static_assert(std::is_same_v<decltype(&FaceFound), FONTENUMPROCW>);

// The first face of `candidates` that is installed; "" for none.
std::wstring InstalledFace(const std::vector<std::string_view>& candidates) {
    const ClientDC screen;
    for (std::string_view face : candidates) {
        LOGFONTW wanted{};
        wanted.lfCharSet = DEFAULT_CHARSET;
        const std::wstring name = Wide(face);
        lstrcpynW(wanted.lfFaceName, name.c_str(), LF_FACESIZE);
        bool found = false;
        EnumFontFamiliesExW(screen, &wanted, FaceFound, reinterpret_cast<LPARAM>(&found), 0);
        if (found)
            return name;
    }
    return {};
}

// Whether `font` draws every character of `text` from its own face, asked on
// `dc` (the screen's when null): the one check behind a font's Korean stand-in
// and a text keeping the face it asks for.
bool HasEveryCharacter(HFONT font, std::wstring_view text, HDC dc = nullptr) {
    if (text.empty())
        return true;
    std::optional<ClientDC> screen;
    if (!dc)
        dc = screen.emplace();
    std::vector<WORD> glyphs(text.size());
    DWORD done;
    {
        SelectedObject selected(dc, font);
        done = GetGlyphIndicesW(dc, text.data(), static_cast<int>(text.size()), glyphs.data(),
                                GGI_MARK_NONEXISTING_GLYPHS);
    }
    if (done == GDI_ERROR)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Line breaks and tabs are laid out, not drawn from the face.
        if (text[i] >= L' ' && glyphs[i] == 0xFFFF)
            return false;
    }
    return true;
}

// The system's face for dialogs and their controls.
constexpr const wchar_t* kDialogFace = L"MS Shell Dlg 2";

// The Windows face for a layout's font: the first of its stand-ins that is
// installed, else the dialog face, which also takes the place of one that
// Windows draws as a bitmap font.
std::wstring FaceFor(const std::string& name) {
    const FontStandIn* standIn = FontStandInFor(name);
    if (!standIn)
        return Wide(name);
    std::wstring face;
    if (!standIn->bitmapOnWindows)
        face = InstalledFace(standIn->faces);
    return face.empty() ? kDialogFace : face;
}

// A layer font as asked for, and as shown when its face has no Hangul (the
// same font when it has).
struct FontPair {
    OwnedFont asked;
    OwnedFont korean; // null when the face asked for has Hangul
    HFONT Shown() const { return korean ? korean.get() : asked.get(); }
};

const FontPair& Fonts(const TFont& font) {
    static std::map<std::tuple<std::string, int, TFontStyles>, FontPair> fonts;
    const auto key = std::make_tuple(font.Name, font.Height, font.Style);
    auto found = fonts.find(key);
    if (found != fonts.end())
        return found->second;
    auto create = [&font](const std::wstring& face) {
        return OwnedFont(CreateFontW(font.Height, 0, 0, 0,
                                     (font.Style & fsBold) ? FW_BOLD : FW_NORMAL,
                                     (font.Style & fsItalic) != 0, (font.Style & fsUnderline) != 0,
                                     0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                     DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str()));
    };
    FontPair pair;
    pair.asked = create(FaceFor(font.Name));
    // The program's texts are Korean: a face without Hangul would show them
    // as boxes on a Windows (or a Wine) that links no Korean font to it.
    if (!HasEveryCharacter(pair.asked.get(), L"\xAC00")) {
        // None of them: the face asked for stays.
        static const std::wstring korean = InstalledFace(KoreanFaces());
        if (!korean.empty())
            pair.korean = create(korean);
    }
    return fonts.emplace(key, std::move(pair)).first->second;
}

} // namespace

HFONT FontHandle(const TFont& font) {
    return Fonts(font).Shown();
}

HFONT FontHandleFor(const TFont& font, std::wstring_view text, HDC dc) {
    const FontPair& pair = Fonts(font);
    if (!pair.korean)
        return pair.asked.get();
    return HasEveryCharacter(pair.asked.get(), text, dc) ? pair.asked.get() : pair.korean.get();
}

TSize TextExtent(const TFont& font, std::string_view utf8, int wrapWidth) {
    const ClientDC screen;
    const std::wstring text = Wide(utf8);
    SelectedObject selected(screen, FontHandleFor(font, text, screen));
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    RECT r{0, 0, wrapWidth > 0 ? wrapWidth : 0, 0};
    UINT flags = DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS;
    if (wrapWidth > 0)
        flags |= DT_WORDBREAK;
    if (!text.empty())
        ::DrawTextW(screen, text.c_str(), static_cast<int>(text.size()), &r, flags);
    // An empty caption still takes the height of a line.
    return {static_cast<int>(r.right - r.left),
            std::max(static_cast<int>(r.bottom - r.top), static_cast<int>(metrics.tmHeight))};
}

TFont MessageFont() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(NONCLIENTMETRICSW);
    TFont font;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
        return font;
    font.Name = Utf8(metrics.lfMessageFont.lfFaceName);
    font.Height = metrics.lfMessageFont.lfHeight;
    return font;
}

} // namespace ui::win32

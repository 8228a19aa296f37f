// The peers of the push button, the static text and the memo on Win32.

#include "platform/ui/stdctrls.h"
#include "platform/ui/buttons.h"
#include "platform/ui/graphics.h"
#include "platform/ui/win32/backend.h"
#include "platform/ui/win32/fonts.h"

#include <commctrl.h>

#include <memory>
#include <string>
#include <type_traits>

namespace ui::win32 {

namespace {

struct ImageListDeleter {
    void operator()(HIMAGELIST list) const { ImageList_Destroy(list); }
};
using OwnedImageList = std::unique_ptr<std::remove_pointer_t<HIMAGELIST>, ImageListDeleter>;

// The picture of a bkOK button: the OK glyph, left of the caption, through
// the button's image list (common controls 6).
OwnedImageList GlyphList(HWND button, const TBitmap& glyph) {
    OwnedImageList list(ImageList_Create(glyph.Width(), glyph.Height(), ILC_COLOR32, 1, 0));
    // The list keeps a copy of the bitmap.
    const OwnedBitmap bitmap = PictureBitmap(glyph, TAlpha::Straight);
    if (!list || !bitmap || ImageList_Add(list.get(), bitmap.get(), nullptr) < 0)
        return nullptr;
    BUTTON_IMAGELIST images{list.get(), {2, 0, 0, 0}, BUTTON_IMAGELIST_ALIGN_LEFT};
    // The buttons of the common controls 5 show text only.
    if (!SendMessageW(button, BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&images)))
        return nullptr;
    return list;
}

class ButtonPeer : public Win32Peer<TButtonPeer> {
public:
    ButtonPeer(TButtonControl& button, HWND window) : Win32Peer(button, window), button_(button) {
        if (auto* bitBtn = dynamic_cast<TBitBtn*>(&button);
            bitBtn && bitBtn->Kind() == TBitBtn::bkOK)
            glyph_ = GlyphList(window, LoadResourceBitmap("buttons/ok"));
    }
    // The dialog manager asks the focused button whether it is the default:
    // a default one takes Enter itself, any other leaves it to the form.
    void SetDefault(bool isDefault) override {
        SendMessageW(window_, BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
    }
    ~ButtonPeer() override {
        // The button lets go of the list before the list goes.
        if (glyph_) {
            BUTTON_IMAGELIST none{nullptr, {0, 0, 0, 0}, BUTTON_IMAGELIST_ALIGN_LEFT};
            SendMessageW(window_, BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&none));
        }
    }
    bool Notify(UINT message, WPARAM wParam, LPARAM, LRESULT& result) override {
        if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED)
            return false;
        button_.PeerClicked();
        result = 0;
        return true;
    }

private:
    TButtonControl& button_;
    OwnedImageList glyph_;
};

// A text of the system's static control, so that it is the window's own text
// for assistive technology and other programs. It draws in the font the
// layer would draw the same text in (a Korean face for Hangul), on the
// control's colour.
class StaticTextPeer : public Win32Peer<TControlPeer> {
public:
    using Win32Peer::Win32Peer;
    void SetCaption(std::string_view utf8) override {
        text_ = Wide(utf8);
        SetWindowTextW(window_, text_.c_str());
        ApplyFont();
    }
    void SetFont(const TFont& font) override {
        font_ = font;
        ApplyFont();
    }
    bool Notify(UINT message, WPARAM wParam, LPARAM, LRESULT& result) override {
        if (message != WM_CTLCOLORSTATIC)
            return false;
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, ColorRef(font_.Color));
        brush_.reset(CreateSolidBrush(ColorRef(color_)));
        result = reinterpret_cast<LRESULT>(brush_.get());
        return true;
    }

private:
    void ApplyFont() {
        SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(FontHandleFor(font_, text_)),
                     TRUE);
    }

    TFont font_;
    std::wstring text_;
    OwnedBrush brush_;
};

// A multiline edit asks the dialog manager for every key; the memo keeps
// Enter but lets Tab move on, and takes the focus without selecting its text.
LRESULT CALLBACK MemoKeys(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                          DWORD_PTR) {
    // In a dialog a multiline edit turns Escape into the window's Cancel,
    // which would close it; the memo keeps Escape as it keeps Enter.
    if ((message == WM_KEYDOWN || message == WM_CHAR) && wParam == VK_ESCAPE)
        return 0;
    if (message != WM_GETDLGCODE)
        return DefSubclassProc(window, message, wParam, lParam);
    LRESULT code = DefSubclassProc(window, message, wParam, lParam);
    const auto* key = reinterpret_cast<const MSG*>(lParam);
    if (key && key->message == WM_KEYDOWN && key->wParam == VK_TAB)
        code &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTMESSAGE);
    return code & ~static_cast<LRESULT>(DLGC_HASSETSEL);
}
static_assert(std::is_same_v<decltype(&MemoKeys), SUBCLASSPROC>);

// The memo keeps its lines as one text with Windows line ends.
class MemoPeer : public Win32Peer<TMemoPeer> {
public:
    MemoPeer(TMemo& memo, HWND window) : Win32Peer(memo, window) {
        SetWindowSubclass(window, MemoKeys, 1, 0);
    }
    void Clear() override {
        text_.clear();
        lines_ = 0;
        SetWindowTextW(window_, L"");
    }
    void Add(std::string_view line) override {
        if (lines_++ > 0)
            text_ += L"\r\n";
        text_ += Wide(line);
        SetWindowTextW(window_, text_.c_str());
    }
    void SetReadOnly(bool readOnly) override { SendMessageW(window_, EM_SETREADONLY, readOnly, 0); }
    void SetScrollBars(bool horizontal, bool vertical) override {
        ShowScrollBar(window_, SB_HORZ, horizontal);
        ShowScrollBar(window_, SB_VERT, vertical);
    }
    void SetWordWrap(bool) override {
        // Made without ES_AUTOHSCROLL wrapping would be the edit's own; the
        // memo is made with it, so lines keep their breaks only.
    }
    bool Notify(UINT message, WPARAM wParam, LPARAM, LRESULT& result) override {
        if (message != WM_CTLCOLORSTATIC && message != WM_CTLCOLOREDIT)
            return false;
        // A read-only edit would take the dialog colour; the memo keeps its own.
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetBkColor(dc, ColorRef(color_));
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        // The edit paints with the brush after this returns: the peer keeps it.
        brush_.reset(CreateSolidBrush(ColorRef(color_)));
        result = reinterpret_cast<LRESULT>(brush_.get());
        return true;
    }
    ~MemoPeer() override { RemoveWindowSubclass(window_, MemoKeys, 1); }

private:
    std::wstring text_;
    std::size_t lines_ = 0;
    OwnedBrush brush_;
};

} // namespace

std::unique_ptr<TControlPeer> Win32Peers::CreateStaticTextPeer(TStaticText& text) {
    HWND window = CreateChild(L"STATIC", ParentHandleFor(text), SS_LEFT | SS_NOPREFIX);
    return std::make_unique<StaticTextPeer>(text, window);
}

std::unique_ptr<TButtonPeer> Win32Peers::CreateButtonPeer(TButtonControl& button) {
    HWND window = CreateChild(L"BUTTON", ParentHandleFor(button), BS_PUSHBUTTON);
    return std::make_unique<ButtonPeer>(button, window);
}

std::unique_ptr<TMemoPeer> Win32Peers::CreateMemoPeer(TMemo& memo) {
    HWND window =
        CreateChild(L"EDIT", ParentHandleFor(memo),
                    ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN | WS_VSCROLL,
                    WS_EX_CLIENTEDGE);
    return std::make_unique<MemoPeer>(memo, window);
}

} // namespace ui::win32

// The message box on Win32: a window built from the neutral description, so
// that Enter, Escape, the close box and each button give what the layer says
// (the system's MessageBox cannot tell Escape from the close box).

#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/win32/backend.h"

#include <algorithm>
#include <optional>

namespace ui::win32 {

namespace {

const wchar_t kBoxClass[] = L"DrovikMessageBox";
constexpr int kFirstButton = 100;
constexpr int kMargin = 12, kButtonWidth = 75, kButtonHeight = 23, kGap = 6, kIcon = 32;

const wchar_t* IconName(TMsgDlgIcon icon) {
    switch (icon) {
    case TMsgDlgIcon::Warning:
        return IDI_WARNING;
    case TMsgDlgIcon::Error:
        return IDI_ERROR;
    case TMsgDlgIcon::Question:
        return IDI_QUESTION;
    case TMsgDlgIcon::Information:
        break;
    }
    return IDI_INFORMATION;
}

HFONT MessageFont() {
    static const OwnedFont font = [] {
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof(NONCLIENTMETRICSW);
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
        return OwnedFont(CreateFontIndirectW(&metrics.lfMessageFont));
    }();
    return font.get();
}

class MessageWindow : public Win32PeerBase {
public:
    explicit MessageWindow(const TMsgDlgBox& box) : box_(box) {}
    ~MessageWindow() override {
        if (window_) {
            TiePeer(window_, nullptr);
            DestroyWindow(window_);
        }
    }
    HWND Window() const override { return window_; }

    TModalResult Run() {
        Create();
        ShowWindow(window_, SW_SHOW);
        SetForegroundWindow(window_);
        if (defaultButton_)
            ::SetFocus(defaultButton_);
        RunModalLoop(window_, [this] { return result_.has_value(); });
        ShowWindow(window_, SW_HIDE);
        if (owner_)
            SetForegroundWindow(owner_);
        return result_.value_or(mrCancel);
    }

    bool Message(UINT message, WPARAM wParam, LPARAM, LRESULT& result) override {
        switch (message) {
        case DM_GETDEFID:
            result = box_.DefaultButton >= 0
                         ? MAKELRESULT(kFirstButton + box_.DefaultButton, DC_HASDEFID)
                         : 0;
            return true;
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            if (id >= kFirstButton && id < kFirstButton + static_cast<int>(box_.Buttons.size()))
                Answer(MsgDlgResult(box_, TMsgDlgAnswer::Button, id - kFirstButton));
            else if (id == IDOK)
                Answer(MsgDlgResult(box_, TMsgDlgAnswer::Enter));
            else if (id == IDCANCEL)
                Answer(MsgDlgResult(box_, TMsgDlgAnswer::Escape));
            result = 0;
            return true;
        }
        case WM_CLOSE:
            Answer(MsgDlgResult(box_, TMsgDlgAnswer::Close));
            result = 0;
            return true;
        case WM_CTLCOLORSTATIC:
            SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
            result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
            return true;
        default:
            return false;
        }
    }

private:
    void Answer(TModalResult result) {
        // Enter without a default button does not end the box.
        if (result != mrNone)
            result_ = result;
    }

    void Create() {
        owner_ = GetForegroundWindow();
        if (owner_ && !PeerOf(owner_))
            owner_ = nullptr;
        window_ = CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, kBoxClass,
                                  Wide(box_.Caption).c_str(), WS_CAPTION | WS_SYSMENU | WS_POPUP,
                                  0, 0, 0, 0, owner_, nullptr, Instance(), nullptr);
        TiePeer(window_, this);

        // The message's size in the message font.
        const std::wstring text = Wide(box_.Text);
        RECT measured{0, 0, 400, 0};
        {
            const ClientDC dc(window_);
            SelectedObject font(dc, MessageFont());
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measured,
                      DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
        }
        const int textWidth = measured.right, textHeight = std::max<int>(measured.bottom, kIcon);

        const int buttons = static_cast<int>(box_.Buttons.size());
        const int buttonsWidth = buttons * kButtonWidth + std::max(0, buttons - 1) * kGap;
        const int width = std::max(kIcon + kMargin + textWidth, buttonsWidth) + 2 * kMargin;
        const int height = kMargin + textHeight + kMargin + kButtonHeight + kMargin;

        HWND icon = CreateChild(L"STATIC", window_, WS_VISIBLE | SS_ICON);
        SendMessageW(icon, STM_SETICON,
                     reinterpret_cast<WPARAM>(LoadIconW(nullptr, IconName(box_.Icon))), 0);
        SetWindowPos(icon, nullptr, kMargin, kMargin, kIcon, kIcon, SWP_NOZORDER);
        HWND message = CreateChild(L"STATIC", window_, WS_VISIBLE | SS_NOPREFIX | SS_LEFT);
        SetWindowTextW(message, text.c_str());
        SendMessageW(message, WM_SETFONT, reinterpret_cast<WPARAM>(MessageFont()), FALSE);
        SetWindowPos(message, nullptr, 2 * kMargin + kIcon, kMargin, textWidth, textHeight,
                     SWP_NOZORDER);
        SetWindowLongPtrW(message, GWLP_ID, 0xFFFF);

        int x = (width - buttonsWidth) / 2;
        for (int i = 0; i < buttons; ++i) {
            const bool isDefault = i == box_.DefaultButton;
            HWND button = CreateChild(L"BUTTON", window_,
                                      WS_VISIBLE | WS_TABSTOP |
                                          (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON));
            SetWindowLongPtrW(button, GWLP_ID, kFirstButton + i);
            SetWindowTextW(button, Wide(box_.Buttons[static_cast<std::size_t>(i)].Caption).c_str());
            SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(MessageFont()), FALSE);
            SetWindowPos(button, nullptr, x, height - kMargin - kButtonHeight, kButtonWidth,
                         kButtonHeight, SWP_NOZORDER);
            if (isDefault)
                defaultButton_ = button;
            x += kButtonWidth + kGap;
        }

        RECT outer{0, 0, width, height};
        AdjustWindowRectEx(&outer, WS_CAPTION | WS_SYSMENU | WS_POPUP, FALSE,
                           WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT);
        const int w = outer.right - outer.left, h = outer.bottom - outer.top;
        RECT over{};
        if (owner_)
            GetWindowRect(owner_, &over);
        else
            SystemParametersInfoW(SPI_GETWORKAREA, 0, &over, 0);
        SetWindowPos(window_, nullptr, over.left + (over.right - over.left - w) / 2,
                     over.top + (over.bottom - over.top - h) / 2, w, h, SWP_NOZORDER);
    }

    const TMsgDlgBox& box_;
    HWND window_ = nullptr;
    HWND owner_ = nullptr;
    HWND defaultButton_ = nullptr;
    std::optional<TModalResult> result_;
};

} // namespace

TModalResult ShowMessageBox(const TMsgDlgBox& box) {
    static const bool registered = [] {
        WNDCLASSEXW type{};
        type.cbSize = sizeof(WNDCLASSEXW);
        type.lpfnWndProc = PeerWindowProc;
        type.hInstance = Instance();
        type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        type.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        type.lpszClassName = kBoxClass;
        return RegisterClassExW(&type) != 0;
    }();
    (void)registered;
    MessageWindow window(box);
    return window.Run();
}

} // namespace ui::win32

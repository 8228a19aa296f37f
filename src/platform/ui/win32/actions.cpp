// The menu bar's peer on Win32: the window's own menu, with the actions'
// pictures, captions and key names; the system gives it its access keys and
// keyboard navigation.

#include "platform/ui/actions.h"
#include "platform/ui/win32/backend.h"

#include <versionhelpers.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace ui::win32 {

namespace {

// A menu command: its action, a handle that tells whether the action still
// exists, and the item's picture (null for none), kept by the menu bar's peer.
struct MenuCommand {
    TAction* action;
    TAlive alive;
    HBITMAP picture;
};
std::map<UINT, MenuCommand>& Commands() {
    static std::map<UINT, MenuCommand> commands;
    return commands;
}
UINT nextCommand = 1000;

std::optional<bool> blendSaid; // by a test

bool SystemMenusBlendPictures() {
    // Wine tells a program it is a recent Windows, but its menus copy an
    // item's picture as older Windows' do.
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll && GetProcAddress(ntdll, "wine_get_version"))
        return false;
    return IsWindowsVistaOrGreater();
}

class MenuBarPeer : public Win32Peer<TMenuBarPeer> {
public:
    MenuBarPeer(TActionMainMenuBar& bar, HWND window)
        : Win32Peer(bar, window), bar_(bar), menu_(CreateMenu()),
          form_(GetAncestor(window, GA_ROOT)) {}
    ~MenuBarPeer() override {
        for (auto& [action, id] : items_) {
            Commands().erase(id);
            if (alive_[action])
                action->RemoveClient(this);
        }
        if (menu_) {
            if (form_ && IsWindow(form_) && GetMenu(form_) == menu_)
                SetMenu(form_, nullptr);
            DestroyMenu(menu_);
        }
    }

    // The bar itself is the frame's: this window only stands for it.
    void SetVisible(bool) override {}
    void SetBounds(const TRect&) override {}
    bool InFrame() const override { return true; }

    void AddMenu(std::string_view caption, const std::vector<TAction*>& items) override {
        HMENU popup = CreatePopupMenu();
        for (TAction* action : items) {
            const UINT id = nextCommand++;
            Commands()[id] = {action, action->Alive(), nullptr};
            items_.emplace_back(action, id);
            alive_[action] = action->Alive();
            MENUITEMINFOW item{};
            item.cbSize = sizeof(MENUITEMINFOW);
            item.fMask = MIIM_ID | MIIM_STRING | MIIM_STATE;
            item.wID = id;
            const std::wstring text = Wide(action->MenuText());
            item.dwTypeData = const_cast<wchar_t*>(text.c_str());
            item.fState = action->Enabled() ? MFS_ENABLED : MFS_DISABLED;
            if (const TBitmap* picture = action->Picture()) {
                bitmaps_.push_back(PictureBitmap(*picture));
                Commands()[id].picture = bitmaps_.back().get();
                item.fMask |= MIIM_BITMAP;
                item.hbmpItem = MenusBlendPictures() ? bitmaps_.back().get() : HBMMENU_CALLBACK;
            }
            InsertMenuItemW(popup, GetMenuItemCount(popup), TRUE, &item);
            action->AddClient(this, [this, action, popup, id] { Update(popup, id, *action); });
        }
        const std::wstring text = Wide(caption);
        AppendMenuW(menu_, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup), text.c_str());
        ShowInFrame();
    }

    void SetColorMap(TColor, TColor unused, TColor) override {
        // The bar's unused area in its colour; the items keep the system's.
        OwnedBrush brush(CreateSolidBrush(ColorRef(unused)));
        MENUINFO info{};
        info.cbSize = sizeof(MENUINFO);
        info.fMask = MIM_BACKGROUND;
        info.hbrBack = brush.get();
        SetMenuInfo(menu_, &info);
        // The menu now paints with the new brush: the old one may go.
        brush_ = std::move(brush);
    }

private:
    // The frame makes room for a new menu bar by taking it from the client
    // area; the window grows by it instead, so that the client area keeps the
    // size the layout gave it. A menu added to the bar changes neither (the
    // frame's size counts one row of menus): a shown bar is only drawn again.
    void ShowInFrame() {
        if (GetMenu(form_) == menu_) {
            if (IsWindowVisible(form_))
                DrawMenuBar(form_);
            return;
        }
        RECT client{};
        GetClientRect(form_, &client);
        SetMenu(form_, menu_);
        const SIZE outer = WindowSizeFor(form_, client.right, client.bottom, true);
        SetWindowPos(form_, nullptr, 0, 0, outer.cx, outer.cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    void Update(HMENU popup, UINT id, const TAction& action) {
        MENUITEMINFOW item{};
        item.cbSize = sizeof(MENUITEMINFOW);
        item.fMask = MIIM_STRING | MIIM_STATE;
        const std::wstring text = Wide(action.MenuText());
        item.dwTypeData = const_cast<wchar_t*>(text.c_str());
        item.fState = action.Enabled() ? MFS_ENABLED : MFS_DISABLED;
        SetMenuItemInfoW(popup, id, FALSE, &item);
    }

    TActionMainMenuBar& bar_;
    HMENU menu_;
    HWND form_;
    OwnedBrush brush_;
    std::vector<std::pair<TAction*, UINT>> items_;
    std::map<TAction*, TAlive> alive_;
    // The items' pictures, which the menu draws from while it lives.
    std::vector<OwnedBitmap> bitmaps_;
};

} // namespace

bool RunMenuCommand(UINT id) {
    auto found = Commands().find(id);
    if (found == Commands().end())
        return false;
    const MenuCommand& command = found->second;
    if (command.alive && command.action->Enabled())
        command.action->Execute();
    return true;
}

bool MenusBlendPictures() {
    static const bool system = SystemMenusBlendPictures();
    return blendSaid.value_or(system);
}

void SetMenusBlendPictures(bool blend) {
    blendSaid = blend;
}

bool MenuPictureMessage(UINT message, LPARAM lParam) {
    // The menu asks for an item's picture by the item's command.
    auto pictureOf = [](UINT id, BITMAP& size) -> HBITMAP {
        auto found = Commands().find(id);
        HBITMAP picture = found == Commands().end() ? nullptr : found->second.picture;
        return picture && GetObjectW(picture, sizeof size, &size) ? picture : nullptr;
    };
    BITMAP size{};
    if (message == WM_MEASUREITEM) {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (measure->CtlType != ODT_MENU || !pictureOf(measure->itemID, size))
            return false;
        measure->itemWidth = static_cast<UINT>(size.bmWidth);
        measure->itemHeight = static_cast<UINT>(std::abs(size.bmHeight));
        return true;
    }
    if (message != WM_DRAWITEM)
        return false;
    const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    HBITMAP picture = draw->CtlType == ODT_MENU ? pictureOf(draw->itemID, size) : nullptr;
    if (!picture)
        return false;
    // Blended over whatever the menu has drawn there: its colour, or the
    // highlight's on the highlighted item.
    const int width = size.bmWidth, height = std::abs(size.bmHeight);
    const RECT& r = draw->rcItem;
    const int top = r.top + (r.bottom - r.top - height) / 2;
    BlendBitmap(draw->hDC, {r.left, top, r.left + width, top + height}, picture, {width, height});
    return true;
}

std::unique_ptr<TMenuBarPeer> Win32Peers::CreateMenuBarPeer(TActionMainMenuBar& bar) {
    HWND window = CreateHostWindow(bar, ParentHandleFor(bar), WS_CHILD, 0);
    return std::make_unique<MenuBarPeer>(bar, window);
}

} // namespace ui::win32

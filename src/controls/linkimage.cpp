#include "controls/linkimage.h"

#include "platform/shell/shell.h"
#include "platform/ui/forms.h"

TLinkImage::TLinkImage(ui::TWinControl* parent, std::string_view name) : THotImage(parent, name) {}

void TLinkImage::SetURL(const std::string& Value) {
    FURL = Value;
    SetCursor(FURL.empty() ? ui::crDefault : ui::crHandPoint);
}

void TLinkImage::Click() {
    THotImage::Click();
    if (FURL.empty())
        return;
    // Whether a browser took the address is not examined: a link that cannot
    // be opened has nothing to tell the user.
    platform::ShellExecuteA(ui::ValidParentForm(this)->Handle(), "open", FURL.c_str(), nullptr,
                            nullptr, platform::SW_SHOW);
}

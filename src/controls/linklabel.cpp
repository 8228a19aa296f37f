#include "controls/linklabel.h"

#include "platform/shell/shell.h"
#include "platform/ui/forms.h"

TLinkLabel::TLinkLabel(ui::TWinControl* parent, std::string_view name) : THotLabel(parent, name) {}

void TLinkLabel::SetURL(const std::string& Value) {
    FURL = Value;
    SetCursor(FURL.empty() ? ui::crDefault : ui::crHandPoint);
}

void TLinkLabel::Click() {
    THotLabel::Click();
    if (FURL.empty())
        return;
    // Whether a browser took the address is not examined: a link that cannot
    // be opened has nothing to tell the user.
    platform::ShellExecuteA(ui::ValidParentForm(this)->Handle(), "open", FURL.c_str(), nullptr,
                            nullptr, platform::SW_SHOW);
}

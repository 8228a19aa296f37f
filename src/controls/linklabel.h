#pragma once
// A hot label that opens a web address when clicked.

#include "controls/hotlabel.h"

#include <string>

class TLinkLabel : public THotLabel {
public:
    TLinkLabel(ui::TWinControl* parent, std::string_view name);

    const std::string& URL() const { return FURL; }
    // Also sets the cursor: the hand over a link, the default without one.
    void SetURL(const std::string& Value);
    ui::TAccessibleRole AccessibleRole() const override { return ui::arLink; }

protected:
    void Click() override;

private:
    std::string FURL;
};

#include "controls/hoverlabel.h"

THoverLabel::THoverLabel(ui::TWinControl* parent, std::string_view name) : ui::TCustomLabel(parent, name) {}

void THoverLabel::CMMouseEnter() {
    ui::TCustomLabel::CMMouseEnter();
    // In a form designer the pointer is the designer's, not a user's.
    if (ComponentState() & ui::csDesigning)
        return;
    MouseEnter();
}

void THoverLabel::CMMouseLeave() {
    ui::TCustomLabel::CMMouseLeave();
    if (ComponentState() & ui::csDesigning)
        return;
    MouseLeave();
}

void THoverLabel::MouseEnter() {
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void THoverLabel::MouseLeave() {
    if (OnMouseLeave)
        OnMouseLeave(this);
}

#include "controls/hoverlabel.h"

THoverLabel::THoverLabel(ui::TWinControl* parent, std::string_view name) : ui::TCustomLabel(parent, name) {}

void THoverLabel::CMMouseEnter() {
    ui::TCustomLabel::CMMouseEnter();
    MouseEnter();
}

void THoverLabel::CMMouseLeave() {
    ui::TCustomLabel::CMMouseLeave();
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

#include "controls/hoverlabel.h"

THoverLabel::THoverLabel(QWidget* parent, const char* name) : vcl::TCustomLabel(parent, name) {}

void THoverLabel::CMMouseEnter() {
    vcl::TCustomLabel::CMMouseEnter();
    // In a form designer the pointer is the designer's, not a user's.
    if (ComponentState() & vcl::csDesigning)
        return;
    MouseEnter();
}

void THoverLabel::CMMouseLeave() {
    vcl::TCustomLabel::CMMouseLeave();
    if (ComponentState() & vcl::csDesigning)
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

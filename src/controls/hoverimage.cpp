#include "controls/hoverimage.h"

THoverImage::THoverImage(ui::TWinControl* parent, std::string_view name) : ui::TImage(parent, name) {}

void THoverImage::CMMouseEnter() {
    ui::TImage::CMMouseEnter();
    // In a form designer the pointer is the designer's, not a user's.
    if (ComponentState() & ui::csDesigning)
        return;
    FMouseInside = true;
    MouseEnter();
}

void THoverImage::CMMouseLeave() {
    ui::TImage::CMMouseLeave();
    if (ComponentState() & ui::csDesigning)
        return;
    FMouseInside = false;
    MouseLeave();
}

void THoverImage::MouseEnter() {
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void THoverImage::MouseLeave() {
    if (OnMouseLeave)
        OnMouseLeave(this);
}

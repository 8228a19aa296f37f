#include "controls/hoverimage.h"

THoverImage::THoverImage(ui::TWinControl* parent, std::string_view name) : ui::TImage(parent, name) {}

void THoverImage::CMMouseEnter() {
    ui::TImage::CMMouseEnter();
    FMouseInside = true;
    MouseEnter();
}

void THoverImage::CMMouseLeave() {
    ui::TImage::CMMouseLeave();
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

#include "controls/hoverimage.h"

THoverImage::THoverImage(QWidget* parent, const char* name) : vcl::TImage(parent, name) {}

void THoverImage::CMMouseEnter() {
    vcl::TImage::CMMouseEnter();
    // In a form designer the pointer is the designer's, not a user's.
    if (ComponentState() & vcl::csDesigning)
        return;
    FMouseInside = true;
    MouseEnter();
}

void THoverImage::CMMouseLeave() {
    vcl::TImage::CMMouseLeave();
    if (ComponentState() & vcl::csDesigning)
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

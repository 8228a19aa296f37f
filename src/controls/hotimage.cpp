#include "controls/hotimage.h"

// Each step runs the inherited step (which raises the event) first and only
// then changes the picture. A disabled image swaps nothing.

THotImage::THotImage(ui::TWinControl* parent, std::string_view name)
    : THoverImage(parent, name), FNormalPicture(std::make_unique<ui::TPicture>()),
      FMouseDownPicture(std::make_unique<ui::TPicture>()),
      FMouseEnterPicture(std::make_unique<ui::TPicture>()) {}

THotImage::~THotImage() {
    FNormalPicture.reset();
    FMouseDownPicture.reset();
    FMouseEnterPicture.reset();
}

void THotImage::SetMouseDownPicture(const ui::TPicture* Value) {
    if (Value)
        FMouseDownPicture->Assign(Value);
}

void THotImage::SetMouseEnterPicture(const ui::TPicture* Value) {
    if (Value)
        FMouseEnterPicture->Assign(Value);
}

void THotImage::Loaded() {
    THoverImage::Loaded();
    if (Picture()->Graphic())
        FNormalPicture->Assign(Picture());
}

void THotImage::MouseEnter() {
    THoverImage::MouseEnter();
    if (Enabled() && !FPressed && FMouseEnterPicture->Graphic())
        Picture()->Assign(FMouseEnterPicture.get());
}

void THotImage::MouseLeave() {
    THoverImage::MouseLeave();
    // Only an enter picture was ever swapped in on entering, so only then is
    // there something to undo.
    if (Enabled() && !FPressed && FMouseEnterPicture->Graphic())
        Picture()->Assign(FNormalPicture.get());
}

void THotImage::MouseDown(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) {
    THoverImage::MouseDown(Button, Shift, X, Y);
    if (!Enabled() || Button != ui::mbLeft)
        return;
    FPressed = true;
    if (FMouseDownPicture->Graphic())
        Picture()->Assign(FMouseDownPicture.get());
}

void THotImage::MouseUp(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) {
    THoverImage::MouseUp(Button, Shift, X, Y);
    if (!Enabled() || Button != ui::mbLeft)
        return;
    if (FMouseDownPicture->Graphic()) {
        if (FMouseInside && FMouseEnterPicture->Graphic())
            Picture()->Assign(FMouseEnterPicture.get());
        else
            Picture()->Assign(FNormalPicture.get());
    }
    FPressed = false;
}

#include "controls/hotlabel.h"

// Each step sets the state and the colour before the inherited step raises
// the event, so a handler already sees the colour of the new state.

THotLabel::THotLabel(ui::TWinControl* parent, std::string_view name)
    : THoverLabel(parent, name), FNormalColor(FontColor()), FMouseDownColor(ui::clRed),
      FMouseEnterColor(ui::clBlue) {}

void THotLabel::SetNormalColor(ui::TColor Value) {
    FNormalColor = Value;
    SetFontColor(Value);
}

void THotLabel::MouseEnter() {
    FMouseInside = true;
    SetFontColor(FPressed ? FMouseDownColor : FMouseEnterColor);
    THoverLabel::MouseEnter();
}

void THotLabel::MouseLeave() {
    FMouseInside = false;
    SetFontColor(FPressed ? FMouseDownColor : FNormalColor);
    THoverLabel::MouseLeave();
}

void THotLabel::MouseDown(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) {
    if (Button == ui::mbLeft) {
        FPressed = true;
        SetFontColor(FMouseDownColor);
    }
    THoverLabel::MouseDown(Button, Shift, X, Y);
}

void THotLabel::MouseUp(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) {
    if (Button == ui::mbLeft) {
        FPressed = false;
        SetFontColor(FMouseInside ? FMouseEnterColor : FNormalColor);
    }
    THoverLabel::MouseUp(Button, Shift, X, Y);
}

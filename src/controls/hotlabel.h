#pragma once
// A label whose font colour shows the pointer and the left button: one colour
// when idle, one while the pointer is over it, one while the button is held.

#include "controls/hoverlabel.h"

class THotLabel : public THoverLabel {
public:
    THotLabel(ui::TWinControl* parent, std::string_view name);

    ui::TColor NormalColor() const { return FNormalColor; }
    // Shown at once, whatever the pointer and the button are doing.
    void SetNormalColor(ui::TColor Value);
    ui::TColor MouseDownColor() const { return FMouseDownColor; }
    // Shown from the next enter, leave or button change on.
    void SetMouseDownColor(ui::TColor Value) { FMouseDownColor = Value; }
    ui::TColor MouseEnterColor() const { return FMouseEnterColor; }
    void SetMouseEnterColor(ui::TColor Value) { FMouseEnterColor = Value; }

protected:
    void MouseDown(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) override;
    void MouseUp(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) override;
    void MouseEnter() override;
    // The pointer and the button as the control shows them.
    ui::TAccessibleState AccessibleState() const override {
        return (FMouseInside ? ui::asHot : 0u) | (FPressed ? ui::asPressed : 0u);
    }
    void MouseLeave() override;

private:
    friend struct ControlInspector; // tests read the state flags

    bool FPressed = false;
    bool FMouseInside = false;
    ui::TColor FNormalColor;
    ui::TColor FMouseDownColor;
    ui::TColor FMouseEnterColor;
};

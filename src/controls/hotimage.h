#pragma once
// A picture that swaps itself for the pointer and the left button: an enter
// picture while the pointer is over it, a down picture while the button is
// held, and the picture it was loaded with otherwise.

#include "controls/hoverimage.h"

#include <memory>

class THotImage : public THoverImage {
public:
    THotImage(ui::TWinControl* parent, std::string_view name);
    ~THotImage() override;

    // The owned pictures; writing one copies the content, and a null one is
    // ignored.
    ui::TPicture* MouseDownPicture() const { return FMouseDownPicture.get(); }
    void SetMouseDownPicture(const ui::TPicture* Value);
    ui::TPicture* MouseEnterPicture() const { return FMouseEnterPicture.get(); }
    void SetMouseEnterPicture(const ui::TPicture* Value);

protected:
    void Loaded() override;
    void MouseDown(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) override;
    void MouseUp(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) override;
    void MouseEnter() override;
    // The pointer and the button as the control shows them.
    ui::TAccessibleState AccessibleState() const override {
        return (FMouseInside ? ui::asHot : 0u) | (FPressed ? ui::asPressed : 0u);
    }
    void MouseLeave() override;

private:
    friend struct ControlInspector; // tests read the state and the idle copy

    bool FPressed = false;
    // The idle picture, copied from Picture once the layout has been read.
    std::unique_ptr<ui::TPicture> FNormalPicture;
    std::unique_ptr<ui::TPicture> FMouseDownPicture;
    std::unique_ptr<ui::TPicture> FMouseEnterPicture;
};

#pragma once
// A picture that swaps itself for the pointer and the left button: an enter
// picture while the pointer is over it, a down picture while the button is
// held, and the picture it was loaded with otherwise.

#include "controls/hoverimage.h"

#include <memory>

class THotImage : public THoverImage {
    Q_OBJECT
public:
    THotImage(QWidget* parent, const char* name);
    ~THotImage() override;

    // The owned pictures; writing one copies the content, and a null one is
    // ignored.
    vcl::TPicture* MouseDownPicture() const { return FMouseDownPicture.get(); }
    void SetMouseDownPicture(const vcl::TPicture* Value);
    vcl::TPicture* MouseEnterPicture() const { return FMouseEnterPicture.get(); }
    void SetMouseEnterPicture(const vcl::TPicture* Value);

protected:
    void Loaded() override;
    void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
    void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
    void MouseEnter() override;
    void MouseLeave() override;

private:
    friend struct ControlInspector; // tests read the state and the idle copy

    bool FPressed = false;
    // The idle picture, copied from Picture once the layout has been read.
    std::unique_ptr<vcl::TPicture> FNormalPicture;
    std::unique_ptr<vcl::TPicture> FMouseDownPicture;
    std::unique_ptr<vcl::TPicture> FMouseEnterPicture;
};

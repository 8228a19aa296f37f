#pragma once
// A picture that tells when the pointer moves onto it and off it.

#include "platform/ui/extctrls.h"

class THoverImage : public ui::TImage {
public:
    THoverImage(ui::TWinControl* parent, std::string_view name);

    ui::TNotifyEvent OnMouseEnter;
    ui::TNotifyEvent OnMouseLeave;

protected:
    void CMMouseEnter() override;
    void CMMouseLeave() override;
    virtual void MouseEnter();
    virtual void MouseLeave();

    // The pointer is over the control. Kept here rather than in the hot level
    // so that the picture chain's release can tell where the pointer is.
    bool FMouseInside = false;

private:
    friend struct ControlInspector; // tests read the state flags
};

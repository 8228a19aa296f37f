#pragma once
// A label that tells when the pointer moves onto it and off it.

#include "platform/ui/stdctrls.h"

class THoverLabel : public ui::TCustomLabel {
public:
    THoverLabel(ui::TWinControl* parent, std::string_view name);

    // The label's own events; the base's enter and leave events stay unused.
    ui::TNotifyEvent OnMouseEnter;
    ui::TNotifyEvent OnMouseLeave;

protected:
    void CMMouseEnter() override;
    void CMMouseLeave() override;
    virtual void MouseEnter();
    virtual void MouseLeave();
};

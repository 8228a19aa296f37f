#pragma once
// A label that tells when the pointer moves onto it and off it.

#include "platform/vcl/controls.h"

class THoverLabel : public vcl::TCustomLabel {
    Q_OBJECT
public:
    THoverLabel(QWidget* parent, const char* name);

    // The label's own events; the base's enter and leave events stay unused.
    vcl::TNotifyEvent OnMouseEnter;
    vcl::TNotifyEvent OnMouseLeave;

protected:
    void CMMouseEnter() override;
    void CMMouseLeave() override;
    virtual void MouseEnter();
    virtual void MouseLeave();
};

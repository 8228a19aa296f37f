#include "platform/ui/buttons.h"

#include "platform/ui/backend.h"
#include "platform/ui/forms.h"

namespace ui {

TBitBtn::TBitBtn(TWinControl* parent, std::string_view name, TBitBtnKind kind,
                 const std::string& caption)
    : TButtonControl(parent, name), kind_(kind) {
    SetCaption(caption);
    SetTabStop(true);
    AttachButtonPeer(Backend().CreateButtonPeer(*this));
    if (kind == bkOK) {
        ModalResult = mrOk;
        ValidParentForm(this)->SetDefaultButton(this);
    }
}

} // namespace ui

#pragma once
// The bit button: a push button with a stock glyph.

#include "platform/ui/stdctrls.h"

#include <string>

namespace ui {

// A push button with a stock glyph: bkOK shows the OK picture, gives mrOk and
// is the form's default button.
class TBitBtn : public TButtonControl {
public:
    enum TBitBtnKind { bkCustom, bkOK };
    TBitBtn(TWinControl* parent, std::string_view name, TBitBtnKind kind,
            const std::string& caption);
    TBitBtnKind Kind() const { return kind_; }

private:
    TBitBtnKind kind_;
};

} // namespace ui

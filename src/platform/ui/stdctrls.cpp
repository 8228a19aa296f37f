#include "platform/ui/stdctrls.h"

#include "platform/ui/backend.h"
#include "platform/ui/dispatch.h"
#include "platform/ui/forms.h"

#include <algorithm>

namespace ui {

// --- TCustomLabel -----------------------------------------------------------

TCustomLabel::TCustomLabel(TWinControl* parent, std::string_view name)
    : TGraphicControl(parent, name) {
    AdjustSize();
}

void TCustomLabel::SetFontColor(TColor color) {
    TFont font = Font();
    font.Color = color;
    SetFont(font);
}

void TCustomLabel::SetAlignment(TAlignment alignment) {
    alignment_ = alignment;
    Invalidate();
}

void TCustomLabel::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    AdjustSize();
}

void TCustomLabel::SetWordWrap(bool wordWrap) {
    wordWrap_ = wordWrap;
    AdjustSize();
    Invalidate();
}

TTextFormat TCustomLabel::TextFormat() const {
    TTextFormat format = tfExpandTabs;
    if (alignment_ == taRightJustify)
        format |= tfRight;
    else if (alignment_ == taCenter)
        format |= tfCenter;
    if (wordWrap_)
        format |= tfWordBreak;
    return format;
}

void TCustomLabel::AdjustSize() {
    if (!autoSize_)
        return;
    const TRect& now = BoundsRect();
    if (wordWrap_) {
        // A wrapped label keeps its width and takes the height of its lines.
        const TSize lines = Backend().TextExtent(Font(), Caption(), std::max(now.Width(), 1));
        SetBounds(now.Left, now.Top, now.Width(), lines.cy);
        return;
    }
    const TSize text = Backend().TextExtent(Font(), Caption(), 0);
    // A right-aligned label keeps its right edge.
    const int left = alignment_ == taRightJustify ? now.Right - text.cx : now.Left;
    SetBounds(left, now.Top, text.cx, text.cy);
}

void TCustomLabel::Paint(TCanvas& canvas) {
    const TRect area = ClientRect();
    if (Enabled()) {
        canvas.DrawText(area, Caption(), TextFormat());
        return;
    }
    // Disabled text is embossed: a light copy one pixel down and right under
    // a shadow-coloured one, whatever the font colour.
    canvas.Font.Color = clBtnHighlight;
    canvas.DrawText(area.Offset(1, 1), Caption(), TextFormat());
    canvas.Font.Color = clBtnShadow;
    canvas.DrawText(area, Caption(), TextFormat());
}

// --- Buttons ----------------------------------------------------------------

void TButtonControl::Click() {
    const TAlive alive = Alive();
    if (ModalResult != mrNone) {
        if (TForm* form = ValidParentForm(this))
            form->SetModalResult(ModalResult);
    }
    if (alive)
        TWinControl::Click();
}

void TButtonControl::PeerClicked() {
    Dispatch([this] { Click(); });
}

void TButtonControl::SetDefaultLook(bool isDefault) {
    if (buttonPeer_)
        buttonPeer_->SetDefault(isDefault);
}

void TButtonControl::AttachButtonPeer(std::unique_ptr<TButtonPeer> peer) {
    buttonPeer_ = peer.get();
    AttachPeer(std::move(peer));
}

// --- The static text and the memo -------------------------------------------

TStaticText::TStaticText(TWinControl* parent, std::string_view name) : TWinControl(parent, name) {
    AttachPeer(Backend().CreateStaticTextPeer(*this));
}

TMemo::TMemo(TWinControl* parent, std::string_view name) : TWinControl(parent, name) {
    SetTabStop(true);
    SetColor(clWindow);
    std::unique_ptr<TMemoPeer> peer = Backend().CreateMemoPeer(*this);
    memoPeer_ = peer.get();
    AttachPeer(std::move(peer));
}

void TMemo::Clear() {
    lines_.clear();
    memoPeer_->Clear();
}

void TMemo::Add(const std::string& line) {
    lines_.push_back(line);
    memoPeer_->Add(line);
}

void TMemo::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    memoPeer_->SetReadOnly(readOnly);
}

void TMemo::SetScrollBars(TScrollStyle style) {
    memoPeer_->SetScrollBars(style == ssHorizontal || style == ssBoth,
                             style == ssVertical || style == ssBoth);
}

void TMemo::SetWordWrap(bool wordWrap) {
    memoPeer_->SetWordWrap(wordWrap);
}

} // namespace ui

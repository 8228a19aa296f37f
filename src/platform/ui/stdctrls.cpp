#include "platform/ui/stdctrls.h"

#include "platform/ui/backend.h"
#include "platform/ui/dispatch.h"
#include "platform/ui/forms.h"
#include "platform/ui/rules.h"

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

// --- TImage -----------------------------------------------------------------

TImage::TImage(TWinControl* parent, std::string_view name) : TGraphicControl(parent, name) {
    picture_.OnChange = [this] { PictureChanged(); };
}

void TImage::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    PictureChanged();
}

void TImage::SetStretch(bool stretch) {
    stretch_ = stretch;
    Invalidate();
}

void TImage::SetCenter(bool center) {
    center_ = center;
    Invalidate();
}

void TImage::PictureChanged() {
    if (autoSize_ && picture_.Width() > 0 && picture_.Height() > 0)
        SetBounds(Left(), Top(), picture_.Width(), picture_.Height());
    Invalidate();
}

void TImage::Paint(TCanvas& canvas) {
    const TBitmap* graphic = picture_.Graphic();
    if (!graphic || graphic->Empty())
        return;
    if (stretch_) {
        canvas.StretchDraw(ClientRect(), *graphic);
        return;
    }
    int x = 0, y = 0;
    if (center_) {
        x = (Width() - graphic->Width()) / 2;
        y = (Height() - graphic->Height()) / 2;
    }
    canvas.Draw(x, y, *graphic);
}

// --- TPanel -----------------------------------------------------------------

namespace {

// One pixel of bevel: light above and left, dark below and right when raised.

} // namespace

void DrawBevel(TCanvas& canvas, const TRect& r, TBevelCut cut) {
    if (cut == bvNone)
        return;
    const TColor light = clBtnHighlight, dark = clBtnShadow;
    const int right = r.Right - 1, bottom = r.Bottom - 1;
    canvas.PenColor = cut == bvRaised ? light : dark;
    canvas.Line({r.Left, r.Top}, {right, r.Top});
    canvas.Line({r.Left, r.Top}, {r.Left, bottom});
    canvas.PenColor = cut == bvRaised ? dark : light;
    canvas.Line({r.Left, bottom}, {right, bottom});
    canvas.Line({right, r.Top}, {right, bottom});
}

TPanel::TPanel(TWinControl* parent, std::string_view name) : TWinControl(parent, name) {
    AttachPeer(Backend().CreatePeer(*this, pkContainer));
}

void TPanel::SetBevels(TBevelCut outer, TBevelCut inner) {
    outer_ = outer;
    inner_ = inner;
    Realign();
    Invalidate();
}

TRect TPanel::AlignRect() const {
    const int width = (outer_ != bvNone) + (inner_ != bvNone);
    return ClientRect().Inflate(-width, -width);
}

void TPanel::PaintFace(TCanvas& canvas) {
    const TRect r = ClientRect();
    canvas.BrushColor = Color();
    canvas.FillRect(r);
    DrawBevel(canvas, r, outer_);
    DrawBevel(canvas, r.Inflate(-1, -1), inner_);
}

// --- TSplitter --------------------------------------------------------------

TSplitter::TSplitter(TWinControl* parent, std::string_view name, TControl* above, TControl* below)
    : TGraphicControl(parent, name), above_(above), below_(below) {
    SetCursor(crVSplit);
    SetHeight(7);
}

int TSplitter::ClampedHeight(int wanted) const {
    if (!above_ || !below_)
        return wanted;
    return SplitterPaneHeight(wanted, above_->Height() + below_->Height(), MinSize);
}

void TSplitter::MoveTo(int wanted) {
    if (above_)
        above_->SetHeight(ClampedHeight(wanted));
}

void TSplitter::Paint(TCanvas& canvas) {
    const TRect r = ClientRect();
    canvas.BrushColor = Color();
    canvas.FillRect(r);
    // A raised one-pixel bevel, as the library draws a beveled splitter.
    canvas.PenColor = clBtnHighlight;
    canvas.Line({0, 0}, {r.Right - 1, 0});
    canvas.PenColor = clBtnShadow;
    canvas.Line({0, r.Bottom - 1}, {r.Right - 1, r.Bottom - 1});
}

void TSplitter::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || !above_)
        return;
    dragging_ = true;
    // In the parent's coordinates: the bar itself moves during the drag.
    startY_ = Top() + Y;
    startHeight_ = above_->Height();
}

void TSplitter::MouseMove(TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseMove(Shift, X, Y);
    if (dragging_)
        MoveTo(startHeight_ + Top() + Y - startY_);
}

void TSplitter::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    if (Button == mbLeft)
        dragging_ = false;
}

void TSplitter::Notification(TComponent* component) {
    if (component == above_)
        above_ = nullptr;
    if (component == below_)
        below_ = nullptr;
}

// --- Buttons and the memo ---------------------------------------------------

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

TStaticText::TStaticText(TWinControl* parent, std::string_view name) : TWinControl(parent, name) {
    AttachPeer(Backend().CreatePeer(*this, pkStaticText));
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

// --- TStatusBar -------------------------------------------------------------

TStatusBar::TStatusBar(TWinControl* parent, std::string_view name) : TWinControl(parent, name) {
    AttachPeer(Backend().CreatePeer(*this, pkStatusBar));
}

} // namespace ui

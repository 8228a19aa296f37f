#include "platform/ui/extctrls.h"

#include "platform/ui/backend.h"
#include "platform/ui/rules.h"

namespace ui {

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
    AttachPeer(Backend().CreateContainerPeer(*this));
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

} // namespace ui

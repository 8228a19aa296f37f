#pragma once
// The extra controls: the picture, the panel with its bevels and the splitter
// between two panes. They draw themselves: their looks and their mouse rules
// are here, once; a back end only lends them a canvas and the mouse.

#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"

namespace ui {

// The picture control: draws its Picture at the top left, centred or
// stretched to the control, and with AutoSize takes the picture's size.
class TImage : public TGraphicControl {
public:
    TImage(TWinControl* parent, std::string_view name);

    TPicture* Picture() { return &picture_; }
    const TPicture* Picture() const { return &picture_; }
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);
    bool Stretch() const { return stretch_; }
    void SetStretch(bool stretch);
    bool Center() const { return center_; }
    void SetCenter(bool center);

    void Paint(TCanvas& canvas) override;
    TAccessibleRole AccessibleRole() const override { return arGraphic; }

private:
    void PictureChanged();

    TPicture picture_;
    bool autoSize_ = false;
    bool stretch_ = false;
    bool center_ = false;
};

enum TBevelCut { bvNone, bvLowered, bvRaised };
// A one-pixel bevel around `rect`: light above and left for a raised one,
// dark there for a lowered one.
void DrawBevel(TCanvas& canvas, const TRect& rect, TBevelCut cut);

// A panel: its colour and bevels around the aligned controls it holds, which
// sit inside the bevels.
class TPanel : public TWinControl {
public:
    TPanel(TWinControl* parent, std::string_view name);
    void SetBevels(TBevelCut outer, TBevelCut inner);
    TBevelCut BevelOuter() const { return outer_; }
    TBevelCut BevelInner() const { return inner_; }
    TRect AlignRect() const override;

protected:
    void PaintFace(TCanvas& canvas) override;

private:
    TBevelCut outer_ = bvRaised, inner_ = bvNone;
};

// The bar between two top-aligned panes. Dragging it sets the height of the
// control above it: at most what leaves the control below MinSize pixels, and
// a height of MinSize or less snaps the control above to 0.
class TSplitter : public TGraphicControl {
public:
    TSplitter(TWinControl* parent, std::string_view name, TControl* above, TControl* below);
    int MinSize = 30;
    // The height the control above would get for a wanted height.
    int ClampedHeight(int wanted) const;
    // What a drag to `wanted` does, without the mouse.
    void MoveTo(int wanted);
    // The pane below, for a layout that creates it after the bar.
    void SetBelow(TControl* below) { below_ = below; }

    void Paint(TCanvas& canvas) override;

protected:
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Notification(TComponent* component) override;

private:
    TControl* above_;
    TControl* below_;
    bool dragging_ = false;
    int startY_ = 0, startHeight_ = 0;
};

} // namespace ui

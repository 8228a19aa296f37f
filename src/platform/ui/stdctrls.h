#pragma once
// The standard controls that draw themselves (labels, pictures, panels, the
// splitter) and the status bar. Their looks and their mouse rules are here,
// once; a back end only lends them a canvas and the mouse.

#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"

namespace ui {

// The text-drawing label base: a caption in the font's colour, aligned,
// optionally wrapped at word boundaries and sized to the text.
class TCustomLabel : public TGraphicControl {
public:
    TCustomLabel(TWinControl* parent, std::string_view name);

    TColor FontColor() const { return Font().Color; }
    void SetFontColor(TColor color);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool wordWrap);

    void Paint(TCanvas& canvas) override;
    TAccessibleRole AccessibleRole() const override { return arText; }

protected:
    void AdjustSize() override;
    TTextFormat TextFormat() const;

private:
    TAlignment alignment_ = taLeftJustify;
    bool autoSize_ = true;
    bool wordWrap_ = false;
};

class TLabel : public TCustomLabel {
public:
    using TCustomLabel::TCustomLabel;
};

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

class TButtonPeer;

// A control that the user presses: Enter presses a form's default button,
// Escape its cancel button.
class TButtonControl : public TWinControl {
public:
    using TWinControl::TWinControl;
    // Presses the button: ends a modal form with ModalResult, then OnClick.
    void Click() override;
    // The platform's button was pressed (the mouse, Space, its access key).
    void PeerClicked();
    TModalResult ModalResult = mrNone;
    // The form made it its default button, or stopped.
    void SetDefaultLook(bool isDefault);

protected:
    void AttachButtonPeer(std::unique_ptr<TButtonPeer> peer);

private:
    TButtonPeer* buttonPeer_ = nullptr;
};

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

class TMemoPeer;

// Lines of text in a box of its own, with scroll bars.
class TMemo : public TWinControl {
public:
    TMemo(TWinControl* parent, std::string_view name);
    // The memo's lines: what was added, line for line (an empty text is an
    // empty line), whatever the text widget makes of an empty document.
    void Clear();
    void Add(const std::string& line);
    const std::vector<std::string>& Lines() const { return lines_; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
    void SetScrollBars(TScrollStyle style);
    void SetWordWrap(bool wordWrap);
    // The memo keeps Enter for itself, read-only or not, instead of passing it
    // on to the form's default button.
    bool WantReturns = true;

private:
    TMemoPeer* memoPeer_ = nullptr;
    std::vector<std::string> lines_;
    bool readOnly_ = false;
};

// A text in a window of its own, as the platform shows texts: wrapped at word
// boundaries within the control's width, and read by assistive technology
// and from outside the program as the window's text.
class TStaticText : public TWinControl {
public:
    TStaticText(TWinControl* parent, std::string_view name);
};

// The status bar with its sizing grip.
class TStatusBar : public TWinControl {
public:
    TStatusBar(TWinControl* parent, std::string_view name);
};

} // namespace ui

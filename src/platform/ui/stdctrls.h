#pragma once
// The standard controls: the label that draws itself (its looks here, once;
// a back end only lends it a canvas and the mouse), the base of the push
// buttons, the memo and the static text, which are the platform's own.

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

} // namespace ui

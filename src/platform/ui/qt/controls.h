#pragma once
// Graphic controls: controls without a window of their own that draw
// themselves (the text label base and the picture control), with the mouse
// notifications the library raises for them, the component state and the
// lookup of the form that contains a control.

#include "platform/ui/qt/graphics.h"
#include "platform/ui/qt/types.h"

#include <QWidget>
#include <functional>
#include <stdexcept>
#include <string>

namespace ui {

class TForm;

// The library's error for an operation the control's situation does not allow.
class EInvalidOperation : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// A set of flags, as the library's TShiftState.
using TShiftState = unsigned;
inline constexpr TShiftState ssShift = 1u << 0;
inline constexpr TShiftState ssAlt = 1u << 1;
inline constexpr TShiftState ssCtrl = 1u << 2;
inline constexpr TShiftState ssLeft = 1u << 3;
inline constexpr TShiftState ssRight = 1u << 4;
inline constexpr TShiftState ssMiddle = 1u << 5;
inline constexpr TShiftState ssDouble = 1u << 6;

using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;

using TComponentState = unsigned;
inline constexpr TComponentState csDesigning = 1u << 0;

class TGraphicControl : public QWidget {
    Q_OBJECT
public:
    TGraphicControl(QWidget* parent, const char* name);

    TComponentState ComponentState() const { return state_; }
    // Puts the control in the state it has inside a form designer.
    void SetDesigning(bool designing);

    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool enabled) { setEnabled(enabled); }

    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor cursor);

    std::string Hint() const { return hint_.toStdString(); }
    void SetHint(const std::string& utf8);
    // Whether the control shows its hint as a tooltip. Writing ShowHint clears
    // ParentShowHint, as in the library; with ParentShowHint the parent decides,
    // and neither forms nor panels show hints in this program.
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool showHint);
    bool ParentShowHint() const { return parentShowHint_; }
    void SetParentShowHint(bool parentShowHint);

    TNotifyEvent OnClick;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;

protected:
    // The pointer moved onto / off the control (CM_MOUSEENTER, CM_MOUSELEAVE).
    virtual void CMMouseEnter() {}
    virtual void CMMouseLeave() {}
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    // The left button went down on the control and came up over it; raised
    // before the MouseUp of that release.
    virtual void Click();
    // The form layout has been read (see LoadedAll).
    virtual void Loaded() {}

    bool event(QEvent* event) override;

private:
    friend void LoadedAll(QWidget* root);

    void PointerOver(bool inside);
    void ButtonDown(const QMouseEvent& event, bool doubleClick);
    void ButtonUp(const QMouseEvent& event);
    void UpdateToolTip();

    TComponentState state_ = 0;
    TCursor cursor_ = crDefault;
    QString hint_;
    bool showHint_ = false;
    bool parentShowHint_ = true;
    // An enter notification went out and its leave has not yet.
    bool pointerInside_ = false;
    // The left button went down here and has not come up: its release clicks.
    bool clicked_ = false;
};

// Tells every graphic control under `root` that the layout has been read. A
// form calls it once, after building its layout.
void LoadedAll(QWidget* root);

// The form that contains `control` (the top of its chain of parents); throws
// EInvalidOperation when that top is not a form.
TForm* ValidParentForm(QWidget* control);

// The text-drawing label base: a caption drawn in the font colour, aligned,
// optionally wrapped at word boundaries and sized to the text.
class TCustomLabel : public TGraphicControl {
    Q_OBJECT
public:
    TCustomLabel(QWidget* parent, const char* name);

    std::string Caption() const { return caption_.toStdString(); }
    void SetCaption(const std::string& utf8);
    TColor FontColor() const { return fontColor_; }
    void SetFontColor(TColor color);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool wordWrap);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int TextFlags() const;
    void AdjustBounds();

    QString caption_;
    TColor fontColor_ = clWindowText;
    TAlignment alignment_ = taLeftJustify;
    bool autoSize_ = true;
    bool wordWrap_ = false;
};

// The picture control: draws its Picture at the top left, centred or
// stretched to the control, and with AutoSize takes the picture's size.
class TImage : public TGraphicControl {
    Q_OBJECT
public:
    TImage(QWidget* parent, const char* name);

    TPicture* Picture() { return &picture_; }
    const TPicture* Picture() const { return &picture_; }
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);
    bool Stretch() const { return stretch_; }
    void SetStretch(bool stretch);
    bool Center() const { return center_; }
    void SetCenter(bool center);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void PictureChanged();

    TPicture picture_;
    // The picture as Qt draws it, converted once per change, not per paint.
    QImage drawn_;
    bool autoSize_ = false;
    bool stretch_ = false;
    bool center_ = false;
};

} // namespace ui

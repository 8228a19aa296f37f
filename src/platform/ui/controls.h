#pragma once
// Controls: components with a place on a parent. Windowed controls
// (TWinControl) have a window of their own, made by the back end as their
// peer; graphic controls have none and paint on their parent's window through
// a canvas, which also hands them the mouse. Where every control sits is
// decided here, by its Align and its bounds, the same for every back end.

#include "platform/ui/canvas.h"
#include "platform/ui/component.h"
#include "platform/ui/types.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace ui {

class TWinControl;
class TControlPeer;

// The library's error for an operation the control's situation does not allow.
class EInvalidOperation : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// What a control is to assistive technology, which cannot ask a control
// without a window of its own: the window it paints on answers for it, from
// this description, on every platform alike.
enum TAccessibleRole { arText, arGraphic, arLink, arButton, arSeparator, arPane };
enum TAccessibleStateFlag : unsigned {
    asDisabled = 1u << 0,  // shown greyed; a click does nothing
    asInvisible = 1u << 1, // hidden itself (its window says whether it shows)
    asHot = 1u << 2,       // the pointer is over it, and it shows so
    asPressed = 1u << 3,   // held down by the left button
    asLinked = 1u << 4,    // a click opens an address
};
using TAccessibleState = unsigned;

struct TAccessibleInfo {
    std::string Name;        // what it shows: its caption, else its hint
    std::string Description; // its hint (the tooltip), unless that is the name
    TAccessibleRole Role = arPane;
    TAccessibleState State = 0;
    TRect Bounds; // in its window's client coordinates
};

enum TMouseButton { mbLeft, mbRight, mbMiddle };

using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;

class TControl : public TComponent {
public:
    // The parent both shows the control and owns it.
    TControl(TWinControl* parent, std::string_view name);
    // A control owned by another component than its parent (a form by its owner).
    TControl(TComponent* owner, TWinControl* parent, std::string_view name);
    ~TControl() override;

    TWinControl* Parent() const { return parent_; }

    int Left() const { return bounds_.Left; }
    int Top() const { return bounds_.Top; }
    int Width() const { return bounds_.Width(); }
    int Height() const { return bounds_.Height(); }
    // In the parent's client coordinates.
    const TRect& BoundsRect() const { return bounds_; }
    void SetBounds(int left, int top, int width, int height);
    void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
    void SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
    void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
    void SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }
    TRect ClientRect() const { return {0, 0, Width(), Height()}; }

    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);
    // The least height the control may be given (the library's
    // Constraints.MinHeight): a parent that places it by Align keeps room for it.
    int MinHeight() const { return minHeight_; }
    void SetMinHeight(int height);

    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    // Shown: visible itself and every parent up to a visible window.
    bool Showing() const;
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string_view utf8);

    // The font: the parent's until one is set (ParentFont).
    const TFont& Font() const;
    void SetFont(const TFont& font);
    bool ParentFont() const { return parentFont_; }
    // The colour: the parent's until one is set (ParentColor).
    TColor Color() const;
    void SetColor(TColor color);

    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor cursor);

    const std::string& Hint() const { return hint_; }
    void SetHint(std::string_view utf8);
    // Whether the control shows its hint as a tooltip. Writing ShowHint clears
    // ParentShowHint, as in the library; with ParentShowHint the parent decides.
    bool ShowHint() const;
    void SetShowHint(bool showHint);
    bool ParentShowHint() const { return parentShowHint_; }
    void SetParentShowHint(bool parentShowHint);
    // The hint the control shows as a tooltip, or "" for none.
    std::string ShownHint() const;

    // Repaints the control (or, for a windowed one, its window).
    virtual void Invalidate();
    virtual TAccessibleRole AccessibleRole() const { return arPane; }
    // The control as assistive technology is told of it.
    TAccessibleInfo Accessible() const;

    TNotifyEvent OnClick;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;

protected:
    // The pointer moved onto / off the control (CM_MOUSEENTER, CM_MOUSELEAVE).
    virtual void CMMouseEnter() {}
    virtual void CMMouseLeave() {}
    // The mouse, in the control's coordinates, as its window hands it on.
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    // The left button went down on the control and came up over it; raised
    // before the MouseUp of that release.
    virtual void Click();

    // The state flags beyond the enabled and visible ones that every control has.
    virtual TAccessibleState AccessibleState() const { return 0; }
    // A value that decides how the control looks changed.
    virtual void Changed() { Invalidate(); }
    virtual void FontChanged() { Changed(); }
    virtual void BoundsChanged() {}
    // The size the control wants when it sizes itself (labels, pictures).
    virtual void AdjustSize() {}
    // The bounds without telling the parent to realign: used by the layout
    // and by a peer reporting a size the user gave the window.
    void SetBoundsQuiet(const TRect& bounds);
    // Records what the window shows already, without telling the peer.
    void SetVisibleState(bool visible) { visible_ = visible; }
    virtual bool IsWindowed() const { return false; }
    // Whether the parent's layout gives the control room: a visible control
    // does, unless its platform shows it elsewhere (a menu bar in the frame).
    virtual bool Placed() const { return visible_; }
    virtual TControlPeer* BasePeer() const { return nullptr; }

private:
    friend class TWinControl;
    void ParentFontChanged();
    void ParentColorChanged();

    TWinControl* parent_ = nullptr;
    TRect bounds_;
    TAlign align_ = alNone;
    int minHeight_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    std::string caption_;
    TFont font_;
    bool parentFont_ = true;
    TColor color_ = clBtnFace;
    bool parentColor_ = true;
    TCursor cursor_ = crDefault;
    std::string hint_;
    bool showHint_ = false;
    bool parentShowHint_ = true;
    // The left button went down here and has not come up: its release clicks.
    bool clicked_ = false;
    friend class TGraphicControl;
};

// A control without a window: it paints on its parent through a canvas.
class TGraphicControl : public TControl {
public:
    using TControl::TControl;
    void Invalidate() override;
    // Paints the control; the canvas's origin is the control's top left.
    virtual void Paint(TCanvas& canvas) = 0;
};

// A control with a window of its own (the back end's peer), which contains
// other controls and places them by their Align.
class TWinControl : public TControl {
public:
    TWinControl(TWinControl* parent, std::string_view name);
    TWinControl(TComponent* owner, TWinControl* parent, std::string_view name);
    ~TWinControl() override;

    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* Controls(int index) const { return controls_[static_cast<std::size_t>(index)]; }
    // The control of that name among the children and their children.
    TControl* FindChildControl(std::string_view name) const;

    void Invalidate() override;
    // Repaints part of the window, in client coordinates.
    void InvalidateRect(const TRect& rect);

    // Where aligned children go: the client area less any border of its own.
    virtual TRect AlignRect() const { return ClientRect(); }
    // Places the children by Align (tops, then bottoms, then the client).
    void Realign();
    // Alignment waits while this control, or one it is in, has it disabled:
    // a layout being built places every control once, when the last
    // EnableAlign places the whole tree, rather than at each control added.
    void DisableAlign() { ++alignDisabled_; }
    void EnableAlign();
    bool AlignDisabled() const { return alignDisabled_ > 0; }
    // The least height that holds the aligned children: the tops and bottoms
    // at their heights and the client control at its MinHeight.
    int AlignedMinHeight() const;

    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int order);
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool tabStop);
    void SetFocus();
    bool Focused() const;

    TControlPeer* Peer() const { return peer_.get(); }

    // What the back end reports of its window: the size the user gave it, a
    // paint, the mouse (in client coordinates), the pointer leaving. Each is
    // an entry from the platform: an error in what it runs goes to the error box.
    void PeerResized(int width, int height);
    void PaintWindow(TCanvas& canvas, const TRect& dirty);
    void MouseDownAt(TMouseButton button, TShiftState shift, int x, int y, bool doubleClick);
    void MouseMoveAt(TShiftState shift, int x, int y);
    void MouseUpAt(TMouseButton button, TShiftState shift, int x, int y);
    void MouseLeft();
    // The cursor to show where the pointer was last reported, and the one a
    // point shows now: a system that asks for the cursor before it reports
    // the move there (Windows) asks with the point, not the last move.
    TCursor ShownCursor() const;
    TCursor CursorAt(int x, int y) const;
    // The tooltip at a point.
    std::string HintAt(int x, int y) const;
    // The graphic child at that point; nullptr for the window itself.
    TControl* ControlAt(int x, int y) const;
    // The graphic children, which the window tells assistive technology of
    // for them, in creation order (the order they paint in), hidden ones too.
    std::vector<TControl*> DrawnControls() const;

    // A component going away is forgotten as the child under the pointer or
    // holding the mouse, and the children hear of it too.
    void Notification(TComponent* component) override;

protected:
    // Paints the window's own face before its graphic children paint.
    virtual void PaintFace(TCanvas& /*canvas*/) {}
    // The children have been placed anew.
    virtual void Realigned() {}
    void AttachPeer(std::unique_ptr<TControlPeer> peer);
    // Destroys the window now (a control whose peer reads state that its
    // subclass destroys first).
    void DestroyPeer();
    bool IsWindowed() const override { return true; }
    TControlPeer* BasePeer() const override { return peer_.get(); }
    void Changed() override;
    void BoundsChanged() override { Realign(); }

private:
    friend class TControl;
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    void Hover(TControl* control);
    TCursor CursorOver(const TControl* over) const;
    void PaintChildren(TCanvas& canvas, const TRect& dirty);
    void RouteMouseDown(TMouseButton button, TShiftState shift, int x, int y, bool doubleClick);
    void RouteMouseMove(TShiftState shift, int x, int y);
    void RouteMouseUp(TMouseButton button, TShiftState shift, int x, int y);

    std::vector<TControl*> controls_;
    std::unique_ptr<TControlPeer> peer_;
    int tabOrder_ = -1;
    bool tabStop_ = false;
    // Realigns this control and, top down, every windowed control in it.
    void RealignTree();

    bool aligning_ = false;
    int alignDisabled_ = 0;
    // The graphic child under the pointer, and the one holding the mouse
    // between a press on it and the release.
    TControl* hovered_ = nullptr;
    TControl* captured_ = nullptr;
};

// The control whose window the control's own window goes in: its parent, or
// for a form owned by a windowed control (another form) that owner, whose
// window then owns the form's; nullptr for a window of its own on the desktop.
TWinControl* NativeParent(const TWinControl& control);

} // namespace ui

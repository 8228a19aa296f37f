#include "platform/ui/controls.h"

#include "platform/ui/backend.h"
#include "platform/ui/dispatch.h"

#include <algorithm>

namespace ui {

namespace {
constexpr TShiftState kButtons = ssLeft | ssRight | ssMiddle;
} // namespace

// --- TControl ---------------------------------------------------------------

TControl::TControl(TWinControl* parent, std::string_view name) : TControl(parent, parent, name) {}

TControl::TControl(TComponent* owner, TWinControl* parent, std::string_view name)
    : TComponent(owner) {
    SetName(name);
    if (parent) {
        parent_ = parent;
        parent->InsertControl(this);
    }
}

TControl::~TControl() {
    if (parent_)
        parent_->RemoveControl(this);
}

void TControl::SetBoundsQuiet(const TRect& wanted) {
    TRect bounds = wanted;
    bounds.Right = std::max(bounds.Right, bounds.Left);
    bounds.Bottom = std::max(bounds.Bottom, bounds.Top);
    if (bounds == bounds_)
        return;
    const TRect old = bounds_;
    bounds_ = bounds;
    if (TControlPeer* peer = BasePeer())
        peer->SetBounds(bounds_);
    else if (parent_) {
        parent_->InvalidateRect(old);
        parent_->InvalidateRect(bounds_);
    }
    BoundsChanged();
}

void TControl::SetBounds(int left, int top, int width, int height) {
    SetBoundsQuiet(Bounds(left, top, width, height));
    if (parent_ && align_ != alNone)
        parent_->Realign();
}

void TControl::SetAlign(TAlign align) {
    if (align == align_)
        return;
    align_ = align;
    if (parent_)
        parent_->Realign();
}

void TControl::SetMinHeight(int height) {
    if (height == minHeight_)
        return;
    minHeight_ = height;
    if (parent_ && align_ != alNone)
        parent_->Realign();
}

void TControl::SetVisible(bool visible) {
    if (visible == visible_)
        return;
    visible_ = visible;
    if (TControlPeer* peer = BasePeer())
        peer->SetVisible(visible);
    else if (parent_)
        parent_->InvalidateRect(bounds_);
    if (parent_) {
        if (parent_->hovered_ == this && !visible)
            parent_->Hover(nullptr);
        if (align_ != alNone)
            parent_->Realign();
    }
}

bool TControl::Showing() const {
    if (!visible_)
        return false;
    return parent_ ? parent_->Showing() : true;
}

void TControl::SetEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    if (TControlPeer* peer = BasePeer())
        peer->SetEnabled(enabled);
    Changed();
}

void TControl::SetCaption(std::string_view utf8) {
    if (caption_ == utf8)
        return;
    caption_ = std::string(utf8);
    if (TControlPeer* peer = BasePeer())
        peer->SetCaption(caption_);
    AdjustSize();
    Changed();
}

const TFont& TControl::Font() const {
    return parentFont_ && parent_ ? parent_->Font() : font_;
}

void TControl::SetFont(const TFont& font) {
    const bool same = !parentFont_ && font == font_;
    font_ = font;
    parentFont_ = false;
    if (!same)
        ParentFontChanged();
}

void TControl::ParentFontChanged() {
    if (TControlPeer* peer = BasePeer())
        peer->SetFont(Font());
    AdjustSize();
    FontChanged();
    if (auto* window = dynamic_cast<TWinControl*>(this))
        for (TControl* child : window->controls_)
            if (child->parentFont_)
                child->ParentFontChanged();
}

TColor TControl::Color() const {
    return parentColor_ && parent_ ? parent_->Color() : color_;
}

void TControl::SetColor(TColor color) {
    color_ = color;
    parentColor_ = false;
    ParentColorChanged();
}

void TControl::ParentColorChanged() {
    if (TControlPeer* peer = BasePeer())
        peer->SetColor(Color());
    Changed();
    if (auto* window = dynamic_cast<TWinControl*>(this))
        for (TControl* child : window->controls_)
            if (child->parentColor_)
                child->ParentColorChanged();
}

void TControl::SetCursor(TCursor cursor) {
    cursor_ = cursor;
    if (TControlPeer* peer = BasePeer())
        peer->SetCursor(cursor);
    else if (parent_ && parent_->hovered_ == this && parent_->Peer())
        parent_->Peer()->SetCursor(cursor != crDefault ? cursor : parent_->Cursor());
}

void TControl::SetHint(std::string_view utf8) {
    hint_ = std::string(utf8);
    if (TControlPeer* peer = BasePeer())
        peer->SetHint(ShownHint());
}

bool TControl::ShowHint() const {
    if (!parentShowHint_)
        return showHint_;
    return parent_ ? parent_->ShowHint() : showHint_;
}

void TControl::SetShowHint(bool showHint) {
    showHint_ = showHint;
    parentShowHint_ = false;
    if (TControlPeer* peer = BasePeer())
        peer->SetHint(ShownHint());
}

void TControl::SetParentShowHint(bool parentShowHint) {
    parentShowHint_ = parentShowHint;
    if (TControlPeer* peer = BasePeer())
        peer->SetHint(ShownHint());
}

TAccessibleInfo TControl::Accessible() const {
    TAccessibleInfo info;
    info.Role = AccessibleRole();
    // A picture has no caption: its hint is all that says what it shows.
    if (!caption_.empty()) {
        info.Name = caption_;
        info.Description = hint_;
    } else {
        info.Name = hint_;
    }
    info.State = AccessibleState();
    // A separator is not a command that is unavailable.
    if (!enabled_ && info.Role != arSeparator)
        info.State |= asDisabled;
    if (!visible_)
        info.State |= asInvisible;
    if (info.Role == arLink)
        info.State |= asLinked;
    info.Bounds = bounds_;
    return info;
}

std::string TControl::ShownHint() const {
    return ShowHint() ? hint_ : std::string();
}

void TControl::Invalidate() {}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseDown)
        OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
    if (OnMouseMove)
        OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseUp)
        OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::Click() {
    if (OnClick)
        OnClick(this);
}

void TGraphicControl::Invalidate() {
    if (Parent())
        Parent()->InvalidateRect(BoundsRect());
}

// --- TWinControl ------------------------------------------------------------

TWinControl::TWinControl(TWinControl* parent, std::string_view name)
    : TControl(parent, parent, name) {}

TWinControl::TWinControl(TComponent* owner, TWinControl* parent, std::string_view name)
    : TControl(owner, parent, name) {}

TWinControl::~TWinControl() {
    // The children's windows live inside this one: they go first.
    DestroyComponents();
    while (!controls_.empty())
        delete controls_.back();
    peer_.reset();
}

void TWinControl::DestroyPeer() {
    peer_.reset();
}

void TWinControl::AttachPeer(std::unique_ptr<TControlPeer> peer) {
    peer_ = std::move(peer);
    if (!peer_)
        return;
    peer_->SetFont(Font());
    peer_->SetColor(Color());
    peer_->SetCaption(Caption());
    peer_->SetCursor(Cursor());
    peer_->SetHint(ShownHint());
    peer_->SetEnabled(Enabled());
    peer_->SetTabStop(tabStop_);
    peer_->SetBounds(BoundsRect());
    peer_->SetVisible(Visible());
}

void TWinControl::InsertControl(TControl* control) {
    controls_.push_back(control);
}

void TWinControl::RemoveControl(TControl* control) {
    if (hovered_ == control)
        hovered_ = nullptr;
    if (captured_ == control)
        captured_ = nullptr;
    std::erase(controls_, control);
    control->parent_ = nullptr;
    if (!(ComponentState() & csDestroying)) {
        InvalidateRect(control->bounds_);
        if (control->align_ != alNone)
            Realign();
    }
}

void TWinControl::Notification(TComponent* component) {
    if (hovered_ == component)
        hovered_ = nullptr;
    if (captured_ == component)
        captured_ = nullptr;
    // Children may refer to their parent's siblings (a button to its action).
    for (TControl* control : controls_)
        if (control != component)
            control->Notification(component);
}

TControl* TWinControl::FindChildControl(std::string_view name) const {
    for (TControl* control : controls_) {
        if (control->Name() == name)
            return control;
        if (auto* window = dynamic_cast<TWinControl*>(control))
            if (TControl* found = window->FindChildControl(name))
                return found;
    }
    return nullptr;
}

void TWinControl::Invalidate() {
    if (peer_)
        peer_->Invalidate(ClientRect());
}

void TWinControl::InvalidateRect(const TRect& rect) {
    if (peer_ && !rect.Empty())
        peer_->Invalidate(rect);
}

void TWinControl::Changed() {
    Invalidate();
}

namespace {
bool AlignWaits(const TWinControl* control) {
    for (; control; control = control->Parent())
        if (control->AlignDisabled())
            return true;
    return false;
}
} // namespace

void TWinControl::EnableAlign() {
    if (alignDisabled_ == 0 || --alignDisabled_ > 0 || AlignWaits(this))
        return;
    // The whole tree: a control whose own bounds came out unchanged still has
    // children that waited.
    RealignTree();
}

void TWinControl::RealignTree() {
    Realign();
    for (TControl* child : controls_)
        if (auto* window = dynamic_cast<TWinControl*>(child))
            window->RealignTree();
}

void TWinControl::Realign() {
    if (aligning_ || AlignWaits(this))
        return;
    aligning_ = true;
    TRect rest = AlignRect();
    auto place = [](TControl* control, TRect bounds) {
        bounds.Bottom = std::max(bounds.Bottom, bounds.Top);
        bounds.Right = std::max(bounds.Right, bounds.Left);
        control->SetBoundsQuiet(bounds);
    };
    for (TControl* control : controls_) {
        if (!control->Placed() || control->align_ != alTop)
            continue;
        const int height = control->Height();
        place(control, {rest.Left, rest.Top, rest.Right, rest.Top + height});
        rest.Top += height;
    }
    for (TControl* control : controls_) {
        if (!control->Placed() || control->align_ != alBottom)
            continue;
        const int height = control->Height();
        place(control, {rest.Left, rest.Bottom - height, rest.Right, rest.Bottom});
        rest.Bottom -= height;
    }
    for (TControl* control : controls_)
        if (control->Placed() && control->align_ == alClient)
            place(control, rest);
    aligning_ = false;
    Realigned();
}

int TWinControl::AlignedMinHeight() const {
    const TRect inner = AlignRect();
    int height = Height() - inner.Height();
    int client = 0;
    for (const TControl* control : controls_) {
        if (!control->Placed())
            continue;
        if (control->align_ == alTop || control->align_ == alBottom)
            height += control->Height();
        else if (control->align_ == alClient)
            client = std::max(client, control->minHeight_);
    }
    return std::max(MinHeight(), height + client);
}

void TWinControl::SetTabOrder(int order) {
    tabOrder_ = order;
    TWinControl* parent = Parent();
    if (!parent)
        return;
    std::vector<TWinControl*> windows;
    for (TControl* control : parent->controls_)
        if (auto* window = dynamic_cast<TWinControl*>(control))
            windows.push_back(window);
    // Stated orders first, the rest in creation order.
    std::stable_sort(windows.begin(), windows.end(), [](TWinControl* a, TWinControl* b) {
        const unsigned ka = static_cast<unsigned>(a->tabOrder_);
        const unsigned kb = static_cast<unsigned>(b->tabOrder_);
        return ka < kb;
    });
    TControlPeer* previous = nullptr;
    for (TWinControl* window : windows) {
        if (!window->peer_)
            continue;
        window->peer_->SetTabOrderAfter(previous);
        previous = window->peer_.get();
    }
}

void TWinControl::SetTabStop(bool tabStop) {
    tabStop_ = tabStop;
    if (peer_)
        peer_->SetTabStop(tabStop);
}

void TWinControl::SetFocus() {
    if (peer_)
        peer_->SetFocus();
}

bool TWinControl::Focused() const {
    return peer_ && peer_->Focused();
}

void TWinControl::PeerResized(int width, int height) {
    const TRect& now = BoundsRect();
    if (now.Width() == width && now.Height() == height)
        return;
    // The window has that size already: only the neutral state follows. The
    // peer comes back even when the layout fails.
    std::unique_ptr<TControlPeer> keep = std::move(peer_);
    Dispatch([&] { SetBoundsQuiet({now.Left, now.Top, now.Left + width, now.Top + height}); });
    peer_ = std::move(keep);
}

void TWinControl::PaintWindow(TCanvas& canvas, const TRect& dirty) {
    Dispatch([&] { PaintChildren(canvas, dirty); });
}

void TWinControl::PaintChildren(TCanvas& canvas, const TRect& dirty) {
    PaintFace(canvas);
    for (TControl* control : controls_) {
        auto* graphic = dynamic_cast<TGraphicControl*>(control);
        if (!graphic || !graphic->visible_ || graphic->bounds_.Empty())
            continue;
        const TRect& b = graphic->bounds_;
        if (b.Right <= dirty.Left || b.Left >= dirty.Right || b.Bottom <= dirty.Top ||
            b.Top >= dirty.Bottom)
            continue;
        canvas.PushClip(b);
        canvas.Font = graphic->Font();
        canvas.BrushColor = graphic->Color();
        canvas.PenColor = clBlack;
        graphic->Paint(canvas);
        canvas.PopClip();
    }
}

std::vector<TControl*> TWinControl::DrawnControls() const {
    std::vector<TControl*> drawn;
    for (TControl* control : controls_)
        if (!control->IsWindowed())
            drawn.push_back(control);
    return drawn;
}

TControl* TWinControl::ControlAt(int x, int y) const {
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        TControl* control = *it;
        if (control->IsWindowed() || !control->visible_)
            continue;
        if (control->bounds_.Contains({x, y}))
            return control;
    }
    return nullptr;
}

void TWinControl::Hover(TControl* control) {
    if (control == hovered_)
        return;
    TControl* old = hovered_;
    hovered_ = control;
    const TAlive alive = Alive();
    if (old) {
        old->CMMouseLeave();
        if (!alive)
            return;
    }
    if (control && hovered_ == control)
        control->CMMouseEnter();
    if (alive && peer_)
        peer_->SetCursor(ShownCursor());
}

TCursor TWinControl::ShownCursor() const {
    return CursorOver(captured_ ? (hovered_ == captured_ ? captured_ : nullptr) : hovered_);
}

TCursor TWinControl::CursorAt(int x, int y) const {
    // While a button is held the pressed control is the only one the pointer
    // can be over, as the moves are routed.
    if (captured_)
        return CursorOver(captured_->bounds_.Contains({x, y}) ? captured_ : nullptr);
    return CursorOver(ControlAt(x, y));
}

TCursor TWinControl::CursorOver(const TControl* over) const {
    if (over && over->Cursor() != crDefault)
        return over->Cursor();
    return Cursor();
}

std::string TWinControl::HintAt(int x, int y) const {
    if (const TControl* control = ControlAt(x, y))
        return control->ShownHint();
    return ShownHint();
}

void TWinControl::MouseDownAt(TMouseButton button, TShiftState shift, int x, int y,
                              bool doubleClick) {
    Dispatch([&] { RouteMouseDown(button, shift, x, y, doubleClick); });
}

void TWinControl::RouteMouseDown(TMouseButton button, TShiftState shift, int x, int y,
                                 bool doubleClick) {
    TControl* target = captured_ ? captured_ : ControlAt(x, y);
    if (!target) {
        MouseDown(button, shift | (doubleClick ? ssDouble : 0), x, y);
        return;
    }
    captured_ = target;
    Hover(target);
    if (captured_ != target)
        return;
    // The second press of a double click raises no second click on release.
    if (button == mbLeft && !doubleClick)
        target->clicked_ = true;
    target->MouseDown(button, shift | (doubleClick ? ssDouble : 0), x - target->Left(),
                      y - target->Top());
}

void TWinControl::MouseMoveAt(TShiftState shift, int x, int y) {
    Dispatch([&] { RouteMouseMove(shift, x, y); });
}

void TWinControl::RouteMouseMove(TShiftState shift, int x, int y) {
    const TAlive alive = Alive();
    TControl* target = captured_;
    if (target) {
        // While a button is held the pressed control keeps the mouse; it hears
        // of the pointer crossing its edge all the same.
        Hover(target->bounds_.Contains({x, y}) ? target : nullptr);
        if (!alive || captured_ != target)
            return;
    } else {
        target = ControlAt(x, y);
        Hover(target);
        if (!alive || hovered_ != target)
            return;
    }
    if (target)
        target->MouseMove(shift, x - target->Left(), y - target->Top());
    else
        MouseMove(shift, x, y);
}

void TWinControl::MouseUpAt(TMouseButton button, TShiftState shift, int x, int y) {
    Dispatch([&] { RouteMouseUp(button, shift, x, y); });
}

void TWinControl::RouteMouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    const TAlive alive = Alive();
    TControl* target = captured_ ? captured_ : ControlAt(x, y);
    if ((shift & kButtons) == 0)
        captured_ = nullptr;
    if (!target) {
        MouseUp(button, shift, x, y);
        return;
    }
    const TAlive targetAlive = target->Alive();
    const int cx = x - target->Left(), cy = y - target->Top();
    if (button == mbLeft && target->clicked_) {
        target->clicked_ = false;
        // A disabled control takes no commands, whatever it shows.
        if (target->ClientRect().Contains({cx, cy}) && target->Enabled()) {
            target->Click();
            if (!targetAlive)
                return;
        }
    }
    target->MouseUp(button, shift, cx, cy);
    if (alive && !captured_)
        Hover(ControlAt(x, y));
}

void TWinControl::MouseLeft() {
    Dispatch([this] {
        if (!captured_)
            Hover(nullptr);
    });
}

TWinControl* NativeParent(const TWinControl& control) {
    if (control.Parent())
        return control.Parent();
    return dynamic_cast<TWinControl*>(control.Owner());
}

} // namespace ui

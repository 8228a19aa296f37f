#include "platform/ui/forms.h"

#include "platform/ui/actions.h"
#include "platform/ui/backend.h"
#include "platform/ui/dispatch.h"
#include "platform/ui/stdctrls.h"

#include <algorithm>

namespace ui {

TForm::TForm(TComponent* owner) : TWinControl(owner, nullptr, "") {
    SetVisible(false);
    SetColor(clBtnFace);
    std::unique_ptr<TFormPeer> peer = Backend().CreateFormPeer(*this);
    // A borrowed pointer, taken before the move empties the local one; TWinControl owns the peer.
    formPeer_ = peer.get();
    AttachPeer(std::move(peer));
}

TForm::~TForm() {
    // The controls' windows go with the form's own (TWinControl), and nothing
    // may reach the form peer afterwards.
    DestroyComponents();
}

platform::HWND TForm::Handle() const {
    return formPeer_ ? formPeer_->Handle() : nullptr;
}

namespace {
// The forms in their modal loops, outermost first.
std::vector<TForm*>& ModalForms() {
    static std::vector<TForm*> forms;
    return forms;
}
} // namespace

TForm* InnermostModalForm() {
    return ModalForms().empty() ? nullptr : ModalForms().back();
}

void TForm::SetPosition(TPosition position) {
    position_ = position;
}

ScreenRect TForm::CentringArea(const ScreenRect& workArea,
                               const std::optional<ScreenRect>& ownerFrame) const {
    const TWinControl* owner = NativeParent(*this);
    if (position_ == poOwnerFormCenter && ownerFrame && owner && owner->Showing())
        return *ownerFrame;
    return workArea;
}

bool TForm::CentresAsItShows() {
    const bool first = !shownBefore_;
    shownBefore_ = true;
    return first && position_ != poDesigned;
}

namespace {
// Whether `control` can take the keyboard on `form`: it is in it, and it
// and every control it is in are shown and enabled (the form itself may be
// about to show).
bool CanFocusOn(const TForm& form, const TWinControl* control) {
    for (const TWinControl* c = control; c; c = c->Parent()) {
        if (c == &form)
            return control != &form;
        if (!c->Visible() || !c->Enabled())
            return false;
    }
    return false;
}

// The first tab stop in `parent`, depth first, its windows taken in tab
// order: stated orders first, the rest in creation order, as the peers are
// chained.
TWinControl* FirstTabStop(const TWinControl& parent) {
    std::vector<TWinControl*> windows;
    for (int i = 0; i < parent.ControlCount(); ++i)
        if (auto* window = dynamic_cast<TWinControl*>(parent.Controls(i)))
            windows.push_back(window);
    std::stable_sort(windows.begin(), windows.end(), [](TWinControl* a, TWinControl* b) {
        return static_cast<unsigned>(a->TabOrder()) < static_cast<unsigned>(b->TabOrder());
    });
    for (TWinControl* window : windows) {
        if (!window->Visible() || !window->Enabled())
            continue;
        if (window->TabStop())
            return window;
        if (TWinControl* inner = FirstTabStop(*window))
            return inner;
    }
    return nullptr;
}
} // namespace

TWinControl* TForm::ControlToFocus(TWinControl* last) const {
    if (CanFocusOn(*this, last))
        return last;
    if (CanFocusOn(*this, activeControl_))
        return activeControl_;
    return FirstTabStop(*this);
}

void TForm::SetDefaultButton(TButtonControl* button) {
    if (defaultButton_ == button)
        return;
    if (defaultButton_)
        defaultButton_->SetDefaultLook(false);
    defaultButton_ = button;
    if (button)
        button->SetDefaultLook(true);
}

void TForm::SetBorder(TBorderStyle style, bool minimizeBox, bool maximizeBox) {
    borderStyle_ = style;
    if (formPeer_)
        formPeer_->SetBorder(style, minimizeBox, maximizeBox && style == bsSizeable);
}

void TForm::SetStayOnTop(bool stayOnTop) {
    if (formPeer_)
        formPeer_->SetStayOnTop(stayOnTop);
}

void TForm::SetIcon(std::string_view resourceName) {
    if (formPeer_)
        formPeer_->SetIcon(resourceName);
}

void TForm::Realigned() {
    if (formPeer_ && borderStyle_ == bsSizeable)
        formPeer_->SetMinClientHeight(AlignedMinHeight());
}

void TForm::AfterConstruction() {
    // What the components change once loaded is placed once too.
    DisableAlign();
    LoadedAll();
    EnableAlign();
    if (OnCreate)
        Dispatch([this] { OnCreate(this); });
}

void TForm::Show() {
    SetVisible(true);
}

void TForm::Hide() {
    SetVisible(false);
}

// OnClose gets the action by reference and may change it; caNone refuses the close.
TCloseAction TForm::DoClose() {
    // A modal form hides by default; the main form's close ends the program.
    TCloseAction action = caHide;
    if (OnClose)
        Dispatch([&] { OnClose(this, action); });
    return action;
}

TModalResult TForm::ShowModal() {
    modalResult_ = mrNone;
    inModalLoop_ = true;
    const TAlive alive = Alive();
    ModalForms().push_back(this);
    // Off the list however the loop ends, the form freed in it included.
    struct Unlist {
        TForm* form;
        ~Unlist() { std::erase(ModalForms(), form); }
    } unlist{this};
    TCloseAction action = caHide;
    for (;;) {
        if (modalResult_ == mrNone && formPeer_) {
            // The peer shows the window itself: modal before it is shown.
            SetVisibleState(true);
            formPeer_->RunModal();
        }
        if (!alive)
            return mrCancel;
        action = DoClose();
        if (action != caNone)
            break;
        modalResult_ = mrNone;
    }
    inModalLoop_ = false;
    const TModalResult result = modalResult_;
    Hide();
    if (action == caFree)
        Release();
    return result;
}

// Outside a modal loop the value is just stored. Inside one, anything but mrNone also ends the
// peer's loop.
void TForm::SetModalResult(TModalResult result) {
    modalResult_ = result;
    if (inModalLoop_ && result != mrNone && formPeer_)
        formPeer_->EndModal();
}

// A modal form does not ask OnClose here, since ShowModal does so once the loop has ended; asking
// here too would raise it twice.
void TForm::Close() {
    if (inModalLoop_) {
        SetModalResult(mrCancel);
        return;
    }
    const TCloseAction action = DoClose();
    if (action == caNone)
        return;
    Hide();
    if (OnClosed)
        OnClosed(this);
    if (action == caFree)
        Release();
}

bool TForm::CloseQuery() {
    return Dispatch(false, [this] {
        if (inModalLoop_) {
            // The modal loop runs the close protocol once it has ended.
            SetModalResult(mrCancel);
            return false;
        }
        const TAlive alive = Alive();
        Close();
        return alive && !Visible();
    });
}

void TForm::Release() {
    const TAlive alive = Alive();
    PostToLoop([this, alive] {
        if (alive)
            delete this;
    });
}

void TForm::AddShortcutAction(TAction* action) {
    shortcutActions_.push_back(action);
}

TAction* TForm::ShortCutAction(TShortCut key) const {
    // Key 0 is refused first, or it would match an action whose ShortCut is 0.
    if (key == 0)
        return nullptr;
    // Disabled actions are passed over, so of two sharing a key the first enabled one, in the
    // order added, gets it.
    for (TAction* action : shortcutActions_)
        if (action->Enabled() && action->ShortCut == key)
            return action;
    return nullptr;
}

bool TForm::PreviewKey(TShortCut shortcut, int keyId, bool autoRepeat, bool menuHasKeyboard) {
    // A key that raised an error was the window's all the same: no control
    // sees it.
    return Dispatch(true, [&] {
        // The gate hears of every key, so that it knows which one is held.
        const bool mayAct = shortcutGate_.Press(keyId, autoRepeat, menuHasKeyboard);
        if (menuHasKeyboard)
            return false;
        TAction* action = ShortCutAction(shortcut);
        if (!action)
            return false;
        // A repeat the gate refuses is still the window's key: no control sees it.
        if (mayAct)
            action->Execute();
        return true;
    });
}

void TForm::PreviewKeyUp(int keyId) {
    shortcutGate_.Release(keyId);
}

bool TForm::DialogKey(TShortCut key) {
    return Dispatch(true, [&] { return DoDialogKey(key); });
}

namespace {
// The push button among the control's children and theirs that has the focus.
TButtonControl* FocusedButton(const TWinControl& parent) {
    for (int i = 0; i < parent.ControlCount(); ++i) {
        auto* child = dynamic_cast<TWinControl*>(parent.Controls(i));
        if (!child)
            continue;
        if (auto* button = dynamic_cast<TButtonControl*>(child); button && button->Focused())
            return button;
        if (TButtonControl* inner = FocusedButton(*child))
            return inner;
    }
    return nullptr;
}
} // namespace

bool TForm::DoDialogKey(TShortCut key) {
    TButtonControl* button = nullptr;
    if (key == VK_RETURN) {
        button = FocusedButton(*this);
        if (!button)
            button = defaultButton_;
    } else if (key == VK_ESCAPE) {
        button = cancelButton_;
    }
    if (!button || !button->Enabled() || !button->Visible())
        return false;
    button->Click();
    return true;
}

void TForm::Notification(TComponent* component) {
    TWinControl::Notification(component);
    if (component == defaultButton_)
        defaultButton_ = nullptr;
    if (component == cancelButton_)
        cancelButton_ = nullptr;
    if (component == activeControl_)
        activeControl_ = nullptr;
    std::erase(shortcutActions_, component);
}

// The walk starts at the control itself, so a form without a parent returns itself. The control
// must not be null.
TForm* ValidParentForm(TControl* control) {
    TControl* top = control;
    while (top->Parent())
        top = top->Parent();
    if (auto* form = dynamic_cast<TForm*>(top))
        return form;
    throw EInvalidOperation("Control '" + control->Name() + "' has no parent window");
}

} // namespace ui

// The accessible object of a window of ours. Its children are first the
// controls the layer draws on the window, as simple elements (child IDs 1..n,
// described by the layer), then the window's child windows, each the system's
// own object for it; the window itself is the system's standard object for
// its client area. Nothing here decides what a control is called or is: the
// layer's description only changes its shape.

#include "platform/ui/win32/accessible.h"

#include "platform/ui/controls.h"
#include "platform/ui/win32/window.h"

#include <oleacc.h>

#include <atomic>
#include <vector>

namespace ui::win32 {

namespace {

// MinGW's oleacc import library offers IID_IAccessible as a function's entry,
// not as the GUID's bytes: the compiler's own copy of the interface's GUID.
const IID& kIAccessible = __uuidof(IAccessible);

LONG RoleOf(TAccessibleRole role) {
    switch (role) {
    case arText:
        return ROLE_SYSTEM_STATICTEXT;
    case arGraphic:
        return ROLE_SYSTEM_GRAPHIC;
    case arLink:
        return ROLE_SYSTEM_LINK;
    case arButton:
        return ROLE_SYSTEM_PUSHBUTTON;
    case arSeparator:
        return ROLE_SYSTEM_SEPARATOR;
    case arPane:
        break;
    }
    return ROLE_SYSTEM_PANE;
}

LONG StateOf(TAccessibleState state) {
    LONG system = 0;
    if (state & asDisabled)
        system |= STATE_SYSTEM_UNAVAILABLE;
    if (state & asInvisible)
        system |= STATE_SYSTEM_INVISIBLE;
    if (state & asHot)
        system |= STATE_SYSTEM_HOTTRACKED;
    if (state & asPressed)
        system |= STATE_SYSTEM_PRESSED;
    if (state & asLinked)
        system |= STATE_SYSTEM_LINKED;
    return system;
}

// A text for the client to free; none for an empty one, as the standard
// objects answer.
HRESULT Text(const std::string& utf8, BSTR* out) {
    *out = nullptr;
    if (utf8.empty())
        return S_FALSE;
    const std::wstring wide = Wide(utf8);
    *out = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

void SetChildId(VARIANT* out, LONG id) {
    out->vt = VT_I4;
    out->lVal = id;
}

class WindowAccessible final : public IAccessible {
public:
    WindowAccessible(HWND window, IAccessible* standard) : window_(window), standard_(standard) {}
    ~WindowAccessible() { standard_->Release(); }
    WindowAccessible(const WindowAccessible&) = delete;
    WindowAccessible& operator=(const WindowAccessible&) = delete;

    // --- IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
            IsEqualIID(iid, kIAccessible)) {
            *out = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

    // --- IDispatch: clients of this object call it through its vtable.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info)
            *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }

    // --- IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        return standard_->get_accParent(parent);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
        if (!count)
            return E_POINTER;
        const TWinControl* control = Control();
        if (!control)
            return RPC_E_DISCONNECTED;
        *count = static_cast<LONG>(control->DrawnControls().size() + ChildWindows().size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT id, IDispatch** child) override {
        if (!child)
            return E_POINTER;
        *child = nullptr;
        const Child found = Find(id);
        if (found.self)
            return E_INVALIDARG;
        if (found.drawn)
            return S_FALSE; // a simple element: its parent answers for it
        if (found.window)
            return AccessibleObjectFromWindow(found.window, static_cast<DWORD>(OBJID_WINDOW),
                                              IID_IDispatch, reinterpret_cast<void**>(child));
        return E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT id, BSTR* name) override {
        if (!name)
            return E_POINTER;
        const Child found = Find(id);
        if (found.drawn)
            return Text(found.drawn->Accessible().Name, name);
        return found.self ? standard_->get_accName(id, name) : Invalid(name);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT id, BSTR* value) override {
        if (!value)
            return E_POINTER;
        const Child found = Find(id);
        if (found.drawn) {
            *value = nullptr;
            return DISP_E_MEMBERNOTFOUND;
        }
        return found.self ? standard_->get_accValue(id, value) : Invalid(value);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT id, BSTR* description) override {
        if (!description)
            return E_POINTER;
        const Child found = Find(id);
        if (found.drawn)
            return Text(found.drawn->Accessible().Description, description);
        return found.self ? standard_->get_accDescription(id, description) : Invalid(description);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT id, VARIANT* role) override {
        if (!role)
            return E_POINTER;
        VariantInit(role);
        const Child found = Find(id);
        if (found.drawn) {
            SetChildId(role, RoleOf(found.drawn->Accessible().Role));
            return S_OK;
        }
        return found.self ? standard_->get_accRole(id, role) : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT id, VARIANT* state) override {
        if (!state)
            return E_POINTER;
        VariantInit(state);
        const Child found = Find(id);
        if (found.drawn) {
            SetChildId(state, StateOf(found.drawn->Accessible().State));
            return S_OK;
        }
        return found.self ? standard_->get_accState(id, state) : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT id, BSTR* help) override {
        if (!help)
            return E_POINTER;
        const Child found = Find(id);
        if (found.drawn) {
            *help = nullptr;
            return S_FALSE;
        }
        return found.self ? standard_->get_accHelp(id, help) : Invalid(help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT id, LONG* topic) override {
        if (!file || !topic)
            return E_POINTER;
        const Child found = Find(id);
        if (found.drawn) {
            *file = nullptr;
            *topic = -1;
            return S_FALSE;
        }
        return found.self ? standard_->get_accHelpTopic(file, id, topic) : Invalid(file);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT id, BSTR* shortcut) override {
        if (!shortcut)
            return E_POINTER;
        const Child found = Find(id);
        if (found.drawn) {
            *shortcut = nullptr;
            return S_FALSE;
        }
        return found.self ? standard_->get_accKeyboardShortcut(id, shortcut) : Invalid(shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
        // A drawn control never has the keyboard: the system's answer holds.
        return standard_->get_accFocus(focus);
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
        return standard_->get_accSelection(selection);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT id, BSTR* action) override {
        if (!action)
            return E_POINTER;
        const Child found = Find(id);
        if (found.drawn) {
            *action = nullptr;
            return DISP_E_MEMBERNOTFOUND;
        }
        return found.self ? standard_->get_accDefaultAction(id, action) : Invalid(action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT id) override {
        const Child found = Find(id);
        if (found.drawn)
            return DISP_E_MEMBERNOTFOUND;
        return found.self ? standard_->accSelect(flags, id) : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                          VARIANT id) override {
        if (!left || !top || !width || !height)
            return E_POINTER;
        const Child found = Find(id);
        if (found.drawn) {
            const TRect b = found.drawn->Accessible().Bounds;
            POINT origin{b.Left, b.Top};
            ClientToScreen(window_, &origin);
            *left = origin.x;
            *top = origin.y;
            *width = b.Width();
            *height = b.Height();
            return S_OK;
        }
        return found.self ? standard_->accLocation(left, top, width, height, id) : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
        if (!end)
            return E_POINTER;
        VariantInit(end);
        const Child from = Find(start);
        const LONG count = Count();
        LONG to = 0;
        if (from.self && direction == NAVDIR_FIRSTCHILD)
            to = 1;
        else if (from.self && direction == NAVDIR_LASTCHILD)
            to = count;
        else if (from.self)
            return standard_->accNavigate(direction, start, end);
        else if (!from.drawn && !from.window)
            return E_INVALIDARG;
        else if (direction == NAVDIR_NEXT)
            to = from.id + 1;
        else if (direction == NAVDIR_PREVIOUS)
            to = from.id - 1;
        else
            return S_FALSE; // no spatial navigation among the children
        if (to < 1 || to > count)
            return S_FALSE;
        return Element(to, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* at) override {
        if (!at)
            return E_POINTER;
        VariantInit(at);
        TWinControl* control = Control();
        if (!control)
            return RPC_E_DISCONNECTED;
        POINT point{x, y};
        ScreenToClient(window_, &point);
        RECT client{};
        GetClientRect(window_, &client);
        if (!PtInRect(&client, point))
            return S_FALSE;
        // Child windows lie above what the window paints.
        HWND child = ChildWindowFromPointEx(window_, point, CWP_SKIPINVISIBLE);
        if (child && child != window_)
            return Window(child, at);
        if (TControl* drawn = control->ControlAt(point.x, point.y)) {
            const std::vector<TControl*> controls = control->DrawnControls();
            for (std::size_t i = 0; i < controls.size(); ++i)
                if (controls[i] == drawn) {
                    SetChildId(at, static_cast<LONG>(i + 1));
                    return S_OK;
                }
        }
        SetChildId(at, CHILDID_SELF);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT id) override {
        const Child found = Find(id);
        if (found.drawn)
            return DISP_E_MEMBERNOTFOUND;
        return found.self ? standard_->accDoDefaultAction(id) : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

private:
    // What a child ID names: the window itself, a drawn control, a child
    // window, or nothing (then all are empty).
    struct Child {
        bool self = false;
        LONG id = 0;
        TControl* drawn = nullptr;
        HWND window = nullptr;
    };

    // The control whose window it is, while both are there.
    TWinControl* Control() const {
        if (!IsWindow(window_))
            return nullptr;
        Win32PeerBase* peer = PeerOf(window_);
        return peer ? peer->Control() : nullptr;
    }
    std::vector<HWND> ChildWindows() const {
        std::vector<HWND> children;
        for (HWND child = GetWindow(window_, GW_CHILD); child;
             child = GetWindow(child, GW_HWNDNEXT))
            children.push_back(child);
        return children;
    }
    LONG Count() const {
        const TWinControl* control = Control();
        return control ? static_cast<LONG>(control->DrawnControls().size() + ChildWindows().size())
                       : 0;
    }
    Child Find(const VARIANT& id) const {
        Child found;
        if (id.vt != VT_I4)
            return found;
        found.id = id.lVal;
        if (id.lVal == CHILDID_SELF) {
            found.self = true;
            return found;
        }
        const TWinControl* control = Control();
        if (!control || id.lVal < 1)
            return found;
        const std::vector<TControl*> drawn = control->DrawnControls();
        const auto index = static_cast<std::size_t>(id.lVal - 1);
        if (index < drawn.size()) {
            found.drawn = drawn[index];
            return found;
        }
        const std::vector<HWND> windows = ChildWindows();
        if (index - drawn.size() < windows.size())
            found.window = windows[index - drawn.size()];
        return found;
    }
    // The child with that ID as navigation and hit tests give it: a drawn
    // control by its ID, a child window by its object.
    HRESULT Element(LONG id, VARIANT* out) const {
        VARIANT child;
        SetChildId(&child, id);
        const Child found = Find(child);
        if (found.drawn) {
            SetChildId(out, id);
            return S_OK;
        }
        return found.window ? Window(found.window, out) : S_FALSE;
    }
    static HRESULT Window(HWND window, VARIANT* out) {
        IDispatch* object = nullptr;
        const HRESULT hr =
            AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_WINDOW), IID_IDispatch,
                                       reinterpret_cast<void**>(&object));
        if (FAILED(hr))
            return hr;
        out->vt = VT_DISPATCH;
        out->pdispVal = object;
        return S_OK;
    }
    static HRESULT Invalid(BSTR* out) {
        *out = nullptr;
        return E_INVALIDARG;
    }

    std::atomic<ULONG> references_{1};
    HWND window_;
    IAccessible* standard_;
};

} // namespace

bool AccessibleObjectMessage(HWND window, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // The object ID arrives as a 32-bit value, whatever the width of LPARAM.
    if (static_cast<LONG>(static_cast<DWORD>(lParam)) != OBJID_CLIENT)
        return false;
    // Clients in other processes reach the object through COM, on this thread.
    static const HRESULT apartment = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    (void)apartment;
    IAccessible* standard = nullptr;
    if (FAILED(CreateStdAccessibleObject(window, OBJID_CLIENT, kIAccessible,
                                         reinterpret_cast<void**>(&standard))))
        return false;
    auto* object = new WindowAccessible(window, standard);
    result = LresultFromObject(kIAccessible, wParam, object);
    object->Release(); // the client holds its own reference now
    return true;
}

} // namespace ui::win32

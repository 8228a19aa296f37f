#pragma once
// The component tree: every component has an owner that destroys it, a name
// to find it by, and a weak handle that tells code which runs event handlers
// whether the component outlived them.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// The root of the library's classes: what an event names as its sender.
class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// The component states this program has: only that of a component destroying
// the components it owns, which tells nobody of each as it goes (they all go).
using TComponentState = unsigned;
inline constexpr TComponentState csDestroying = 1u << 0;

class TComponent;

// Tells whether a component still exists; handlers may free the very control
// whose event runs them (a dialog closed by its own button).
class TAlive {
public:
    TAlive() = default;
    explicit operator bool() const { return !flag_.expired(); }

private:
    friend class TComponent;
    explicit TAlive(std::weak_ptr<void> flag) : flag_(std::move(flag)) {}
    std::weak_ptr<void> flag_;
};

class TComponent : public TObject {
public:
    // An owner destroys its components, the latest first, before itself.
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    const std::string& Name() const { return name_; }
    void SetName(std::string_view name) { name_ = std::string(name); }

    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const { return components_[static_cast<std::size_t>(index)]; }
    // The owned component of that name; nullptr when there is none.
    TComponent* FindComponent(std::string_view name) const;

    TComponentState ComponentState() const { return state_; }

    TAlive Alive() const { return TAlive(alive_); }

    // The form layout has been read: tells this component and every component
    // it owns, once, after the layout set their values.
    void LoadedAll();

    // `component` is going away: forget every reference to it.
    virtual void Notification(TComponent* /*component*/) {}

protected:
    virtual void Loaded() {}
    // Destroys the owned components now, the latest first (a windowed control
    // does so before its own window goes).
    void DestroyComponents();

private:
    void Insert(TComponent* component);
    void Remove(TComponent* component);

    TComponent* owner_ = nullptr;
    std::string name_;
    std::vector<TComponent*> components_;
    TComponentState state_ = 0;
    std::shared_ptr<void> alive_ = std::make_shared<char>();
};

// Binds a form's member handler to a component's event.
template <class Form, class R, class... A> auto Handler(Form* form, R (Form::*method)(A...)) {
    return [form, method](A... args) { return (form->*method)(args...); };
}

} // namespace ui

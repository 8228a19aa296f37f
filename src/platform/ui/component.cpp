#include "platform/ui/component.h"

#include <algorithm>

namespace ui {

TComponent::TComponent(TComponent* owner) {
    if (owner)
        owner->Insert(this);
}

TComponent::~TComponent() {
    DestroyComponents();
    if (owner_)
        owner_->Remove(this);
}

void TComponent::DestroyComponents() {
    state_ |= csDestroying;
    while (!components_.empty()) {
        TComponent* last = components_.back();
        delete last; // removes itself from this list
    }
}

void TComponent::Insert(TComponent* component) {
    components_.push_back(component);
    component->owner_ = this;
}

void TComponent::Remove(TComponent* component) {
    std::erase(components_, component);
    component->owner_ = nullptr;
    // Siblings may refer to each other (a splitter to its panes, a menu to its
    // actions); they hear of it through their owner.
    if (!(state_ & csDestroying)) {
        Notification(component);
        for (TComponent* sibling : components_)
            sibling->Notification(component);
    }
}

TComponent* TComponent::FindComponent(std::string_view name) const {
    for (TComponent* component : components_)
        if (component->name_ == name)
            return component;
    return nullptr;
}

void TComponent::LoadedAll() {
    Loaded();
    for (TComponent* component : components_)
        component->LoadedAll();
}

} // namespace ui

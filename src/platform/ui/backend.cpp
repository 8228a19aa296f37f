#include "platform/ui/backend.h"

#include "platform/ui/dispatch.h"

#include <stdexcept>

namespace ui {

namespace {
TBackend* installed = nullptr;
}

TBackend& Backend() {
    if (!installed)
        throw std::logic_error("No user-interface back end is installed");
    return *installed;
}

void SetBackend(TBackend* backend) {
    installed = backend;
}

void PostToLoop(std::function<void()> work) {
    Backend().Post([work = std::move(work)] { Dispatch(work); });
}

} // namespace ui

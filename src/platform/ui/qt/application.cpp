// The application's start on Qt.

#include "platform/ui/application.h"

#include "platform/ui/qt/backend.h"

namespace ui {

void TApplication::Initialize() {
    qt::Install();
}

} // namespace ui

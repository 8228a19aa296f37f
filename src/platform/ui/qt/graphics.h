#pragma once
// Pictures on Qt: the neutral bitmap becomes a QImage only to be drawn.

#include "platform/ui/graphics.h"

#include <QImage>

namespace ui {

QImage ToQImage(const TBitmap& bitmap);

} // namespace ui

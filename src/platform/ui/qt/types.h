#pragma once
// The component library's values as Qt knows them, and the text and font
// conversions of the Qt back end.

#include "platform/ui/types.h"

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace ui {

QColor ColorToQColor(TColor color);

Qt::CursorShape CursorShape(TCursor cursor);

// The shortcut a Qt key event is, as far as the forms' keys go (Enter, Escape,
// Delete, the function keys, with the modifiers held); 0 for any other key.
TShortCut ShortCutOfKey(int qtKey, Qt::KeyboardModifiers modifiers);
// The modifier keys of an event as the library's flags.
TShiftState ShiftOfModifiers(Qt::KeyboardModifiers modifiers);

// Program texts are UTF-8 literals; cells are bytes in the narrow encoding.
inline QString Str(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
inline QString FromNarrow(std::string_view bytes) {
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
inline std::string ToNarrow(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

// A form layout's font as Qt has it: the face by name, with fallbacks where
// the Windows faces ("MS Sans Serif", "굴림", "Comic Sans MS") are rarely
// installed, and the library's negative height as a pixel size.
QFont QFontOf(const TFont& font);

} // namespace ui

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

class QObject;
class QWidget;

namespace ui {

using TObject = QObject;
using TNotifyEvent = std::function<void(TObject* Sender)>;

QColor ColorToQColor(TColor color);

Qt::CursorShape CursorShape(TCursor cursor);

// Whether a Qt key event is the given shortcut.
bool KeyMatchesShortCut(int qtKey, Qt::KeyboardModifiers modifiers, TShortCut shortcut);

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
// A program text (UTF-8 literal) in the narrow encoding, for joining with cell
// texts such as a process name: the same bytes on Linux, the ANSI code page on
// Windows.
inline std::string Narrow(std::string_view utf8) {
#ifdef _WIN32
    return ToNarrow(Str(utf8));
#else
    return std::string(utf8);
#endif
}

// A font as a form layout stores it: a family (with fallbacks, since the
// Windows families are rarely installed elsewhere), a height in pixels (the
// library's negative height), bold/italic/underline and a colour.
struct FontSpec {
    QStringList families;
    int pixelHeight = 11;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};
QFont MakeFont(const FontSpec& spec);
// "MS Sans Serif" with the fallbacks used when it is missing.
QStringList SansSerifFamilies();
// "굴림" with the fallbacks used when it is missing.
QStringList GulimFamilies();

} // namespace ui

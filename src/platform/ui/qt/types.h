#pragma once
// Values of the component library that the forms are written in: colours,
// cursors, close actions and modal results, with the library's numbering.

#include "platform/ui/dialogs.h" // the modal results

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

// $00BBGGRR for explicit colours; a high byte of $FF names a system colour.
using TColor = std::uint32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clWindowText = 0xFF000008;
inline constexpr TColor clBtnFace = 0xFF00000F;
inline constexpr TColor clWindow = 0xFF000005;
QColor ColorToQColor(TColor color);

using TCursor = std::int16_t;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crHandPoint = -21;
inline constexpr TCursor crVSplit = -16;
Qt::CursorShape CursorShape(TCursor cursor);

enum TCloseAction { caNone, caHide, caFree, caMinimize };

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// A shortcut: the virtual-key code in the low byte, modifier flags above it.
using TShortCut = std::uint16_t;
inline constexpr TShortCut VK_RETURN = 13;
inline constexpr TShortCut VK_DELETE = 46;
inline constexpr TShortCut VK_F5 = 116;
// The key name as the component library spells it ("F5", "Enter", "Del").
std::string ShortCutToText(TShortCut shortcut);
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

#include "platform/ui/qt/types.h"

#include <QApplication>
#include <QPalette>

namespace ui {

QColor ColorToQColor(TColor color) {
    if ((color & 0xFF000000u) == 0xFF000000u) {
        const QPalette palette = QApplication::palette();
        switch (color & 0xFF) {
        case 0x05:
            return palette.color(QPalette::Base);
        case 0x08:
            return palette.color(QPalette::WindowText);
        case 0x0F:
            return palette.color(QPalette::Button);
        default:
            return palette.color(QPalette::WindowText);
        }
    }
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

Qt::CursorShape CursorShape(TCursor cursor) {
    switch (cursor) {
    case crHandPoint:
        return Qt::PointingHandCursor;
    case crVSplit:
        return Qt::SplitVCursor;
    default:
        return Qt::ArrowCursor;
    }
}

bool KeyMatchesShortCut(int qtKey, Qt::KeyboardModifiers modifiers, TShortCut shortcut) {
    // The keypad flag tells where a key sits, not a modifier the user chose.
    if ((modifiers & ~Qt::KeypadModifier) != Qt::NoModifier || (shortcut & 0xFF00) != 0)
        return false;
    switch (shortcut) {
    case VK_RETURN:
        return qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter;
    case VK_DELETE:
        return qtKey == Qt::Key_Delete;
    default:
        if (shortcut >= 112 && shortcut <= 135)
            return qtKey == Qt::Key_F1 + (shortcut - 112);
        return false;
    }
}

QFont MakeFont(const FontSpec& spec) {
    QFont font;
    font.setFamilies(spec.families);
    font.setPixelSize(spec.pixelHeight);
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    return font;
}

QStringList SansSerifFamilies() {
    return {"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans",
            "DejaVu Sans",   "Noto Sans CJK KR",     "NanumGothic"};
}

QStringList GulimFamilies() {
    return {QString::fromUtf8("굴림"), "Gulim",      "Noto Sans CJK KR", "NanumGothic",
            "Liberation Sans",         "DejaVu Sans"};
}

} // namespace ui

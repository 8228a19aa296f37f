#include "platform/ui/qt/types.h"

#include "platform/ui/rules.h"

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
        case 0x10:
            return palette.color(QPalette::Dark);
        case 0x14:
            return palette.color(QPalette::Light);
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

TShortCut ShortCutOfKey(int qtKey, Qt::KeyboardModifiers modifiers) {
    int key = 0;
    if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter)
        key = VK_RETURN;
    else if (qtKey == Qt::Key_Escape)
        key = VK_ESCAPE;
    else if (qtKey == Qt::Key_Tab || qtKey == Qt::Key_Backtab)
        key = VK_TAB; // Qt names Shift+Tab apart, with Shift held
    else if (qtKey == Qt::Key_Delete)
        key = VK_DELETE;
    else if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        key = 112 + (qtKey - Qt::Key_F1);
    if (key == 0)
        return 0;
    // The keypad's flag is no modifier: its Enter is Enter.
    return ShortCut(key, ShiftOfModifiers(modifiers));
}

TShiftState ShiftOfModifiers(Qt::KeyboardModifiers modifiers) {
    TShiftState shift = 0;
    if (modifiers & Qt::ShiftModifier)
        shift |= ssShift;
    if (modifiers & Qt::ControlModifier)
        shift |= ssCtrl;
    if (modifiers & Qt::AltModifier)
        shift |= ssAlt;
    return shift;
}

namespace {

QFont MakeFont(const QStringList& families, int pixelHeight, TFontStyles style) {
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixelHeight);
    font.setBold((style & fsBold) != 0);
    font.setItalic((style & fsItalic) != 0);
    font.setUnderline((style & fsUnderline) != 0);
    return font;
}

} // namespace

QFont QFontOf(const TFont& font) {
    QStringList families;
    if (const FontStandIn* standIn = FontStandInFor(font.Name))
        for (std::string_view face : standIn->faces)
            families << Str(face);
    else
        families << Str(font.Name);
    // Characters the faces lack come from a Korean face, as on Windows.
    for (std::string_view face : KoreanFaces())
        if (!families.contains(Str(face)))
            families << Str(face);
    return MakeFont(families, font.PixelHeight(), font.Style);
}

} // namespace ui

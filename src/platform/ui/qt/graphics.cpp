#include "platform/ui/qt/graphics.h"

#include <QFile>
#include <QString>

namespace ui {

QImage ToQImage(const TBitmap& bitmap) {
    if (bitmap.Empty())
        return {};
    // The neutral pixels are 0xAARRGGBB words, which is Format_ARGB32; the
    // copy lets the image outlive the bitmap.
    return QImage(reinterpret_cast<const uchar*>(bitmap.Pixels().data()), bitmap.Width(),
                  bitmap.Height(), bitmap.Width() * 4, QImage::Format_ARGB32)
        .copy();
}

// The pictures are compiled in with qt_add_resources, each as <name>.bmp.
std::optional<std::vector<std::uint8_t>> ResourceBytes(std::string_view name) {
    QFile file(QStringLiteral(":/") + QString::fromUtf8(name.data(), qsizetype(name.size())) +
               QStringLiteral(".bmp"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

} // namespace ui

#include "platform/ui/qt/graphics.h"

namespace ui {

void TPicture::Assign(const TPicture* source) {
    if (source == this)
        return;
    // QImage shares its pixels until one side writes, so a copy costs nothing
    // and still behaves as an independent picture.
    image_ = source ? source->image_ : QImage();
    Changed();
}

void TPicture::SetGraphic(const QImage& image) {
    image_ = image;
    Changed();
}

void TPicture::LoadFromFile(const QString& fileName) {
    QImage image;
    if (!image.load(fileName))
        throw EInvalidGraphic("Cannot read the picture " + fileName.toStdString());
    SetGraphic(image);
}

void TPicture::Changed() {
    if (OnChange)
        OnChange();
}

} // namespace ui

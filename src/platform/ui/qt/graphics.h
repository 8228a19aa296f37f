#pragma once
// Pictures: a holder of one graphic, or of none, that controls draw and copy.

#include <QImage>
#include <QString>
#include <functional>
#include <stdexcept>

namespace ui {

// A picture file that cannot be read as an image.
class EInvalidGraphic : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TPicture {
public:
    TPicture() = default;
    // A picture is an object with an identity (controls hand out theirs);
    // content moves between pictures only through Assign.
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    // The graphic held, or null when the picture is empty.
    const QImage* Graphic() const { return image_.isNull() ? nullptr : &image_; }
    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }

    // Makes this picture a copy of `source`; a null source empties it.
    void Assign(const TPicture* source);
    void SetGraphic(const QImage& image);
    // Reads a picture file (or a resource path); the picture is unchanged
    // when it cannot be read.
    void LoadFromFile(const QString& fileName);

    // Raised after every change of content.
    std::function<void()> OnChange;

private:
    void Changed();

    QImage image_;
};

} // namespace ui

// Draws the program's pictures: the seven 16x16 action pictures and the OK
// button's check mark (32-bit bitmaps with alpha), the About box's two bitmaps, the desktop icon in the
// icon theme's sizes and the icon file of the windows and of the program file
// on Windows, made of the 32x32 16-colour application icon and the desktop
// icon at its other sizes. Run by hand when the artwork changes; its output is
// kept in resources/.
//
//   artwork <resources folder>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>
#include <cmath>
#include <cstdio>

namespace {

QImage Canvas(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void Document(QPainter& p, QRectF r) {
    QPainterPath page;
    page.moveTo(r.left(), r.top());
    page.lineTo(r.right() - 3, r.top());
    page.lineTo(r.right(), r.top() + 3);
    page.lineTo(r.right(), r.bottom());
    page.lineTo(r.left(), r.bottom());
    page.closeSubpath();
    p.setPen(QPen(QColor(90, 90, 110), 1));
    p.setBrush(Qt::white);
    p.drawPath(page);
    p.setPen(QColor(170, 170, 190));
    for (qreal y = r.top() + 4; y < r.bottom() - 1; y += 2)
        p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
}

QImage Printer() {
    QImage img = Canvas(16);
    QPainter p(&img);
    p.setPen(QColor(60, 60, 60));
    p.setBrush(Qt::white);
    p.drawRect(4, 1, 8, 6);
    p.setBrush(QColor(190, 190, 190));
    p.drawRect(1, 6, 14, 6);
    p.setBrush(Qt::white);
    p.drawRect(4, 10, 8, 5);
    p.setPen(QColor(0, 160, 0));
    p.drawPoint(13, 8);
    return img;
}

QImage Power() {
    QImage img = Canvas(16);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(QPointF(6, 5), 9);
    g.setColorAt(0, QColor(255, 120, 110));
    g.setColorAt(1, QColor(190, 20, 20));
    p.setPen(QColor(120, 10, 10));
    p.setBrush(g);
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(4, 4.5, 8, 8), 120 * 16, 300 * 16);
    p.drawLine(QPointF(8, 3), QPointF(8, 8));
    return img;
}

QImage Refresh() {
    QImage img = Canvas(16);
    QPainter p(&img);
    Document(p, QRectF(0.5, 0.5, 10, 13));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 150, 40), 1.7, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const QRectF ring(6, 6, 8.5, 8.5);
    p.drawArc(ring, 20 * 16, 140 * 16);
    p.drawArc(ring, 200 * 16, 140 * 16);
    p.setBrush(QColor(0, 150, 40));
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({QPointF(14.8, 7.5), QPointF(15.8, 11), QPointF(12.3, 10.2)}));
    p.drawPolygon(QPolygonF({QPointF(5.7, 13), QPointF(4.7, 9.5), QPointF(8.2, 10.3)}));
    return img;
}

QImage Properties() {
    QImage img = Canvas(16);
    QPainter p(&img);
    Document(p, QRectF(0.5, 0.5, 11, 14));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 1.3));
    p.setBrush(QColor(180, 220, 255, 220));
    p.drawEllipse(QRectF(6, 5, 6.5, 6.5));
    p.setPen(QPen(QColor(120, 70, 20), 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(12, 11), QPointF(14.8, 14.8));
    return img;
}

QImage Cross() {
    QImage img = Canvas(16);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(120, 0, 0), 4.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3, 3), QPointF(13, 13));
    p.drawLine(QPointF(13, 3), QPointF(3, 13));
    p.setPen(QPen(QColor(230, 30, 30), 2.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3, 3), QPointF(13, 13));
    p.drawLine(QPointF(13, 3), QPointF(3, 13));
    return img;
}

QImage Help() {
    QImage img = Canvas(16);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(QPointF(6, 5), 9);
    g.setColorAt(0, QColor(120, 170, 255));
    g.setColorAt(1, QColor(20, 60, 180));
    p.setPen(QColor(10, 30, 110));
    p.setBrush(g);
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    QFont f;
    f.setPixelSize(12);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("?"));
    return img;
}

// The OK button's picture on Windows, which has no stock one: a green tick
// with a dark rim, on a transparent ground so that the button's face shows.
QImage OkTick() {
    QImage img = Canvas(16);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tick;
    tick.moveTo(2.5, 8.5);
    tick.lineTo(6.2, 12.2);
    tick.lineTo(13.5, 3.8);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(10, 90, 30), 3.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
    p.setPen(QPen(QColor(40, 170, 60), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
    return img;
}

QImage TreePicture() {
    QImage img = Canvas(16);
    QPainter p(&img);
    p.setPen(QColor(90, 90, 110));
    p.setBrush(Qt::white);
    p.drawRect(0, 1, 15, 13);
    p.fillRect(1, 2, 14, 8, QColor(170, 215, 255));
    p.fillRect(1, 10, 14, 4, QColor(110, 180, 70));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 80, 30));
    p.drawRect(QRectF(7, 8, 2, 4));
    p.setBrush(QColor(20, 130, 40));
    p.drawEllipse(QRectF(4, 3, 8, 7));
    return img;
}

// The application icon: a window with a list and a magnifier, reduced to the
// sixteen colours of the standard palette (plus transparency).
QImage AppIcon() {
    QImage img = Canvas(32);
    QPainter p(&img);
    p.setPen(QColor(0, 0, 128));
    p.setBrush(Qt::white);
    p.drawRect(1, 3, 26, 24);
    p.fillRect(2, 4, 25, 5, QColor(0, 0, 128));
    p.fillRect(22, 5, 3, 3, QColor(192, 192, 192));
    for (int y = 12; y < 26; y += 3) {
        p.fillRect(4, y, 3, 2, QColor(0, 128, 0));
        p.fillRect(9, y, 15, 2, QColor(128, 128, 128));
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 0), 2));
    p.setBrush(QColor(0, 255, 255));
    p.drawEllipse(QRectF(15, 14, 11, 11));
    p.setPen(QPen(QColor(128, 0, 0), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(25, 24), QPointF(30, 29));
    p.end();

    QList<QRgb> palette = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
    };
    QImage indexed = img.convertToFormat(QImage::Format_ARGB32)
                         .convertToFormat(QImage::Format_Indexed8, palette, Qt::ThresholdDither);
    palette.push_back(qRgba(0, 0, 0, 0));
    indexed.setColorTable(palette);
    const QImage argb = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (qAlpha(argb.pixel(x, y)) < 128)
                indexed.setPixel(x, y, 16);
    return indexed;
}

// The application icon for desktops: the same window, list and magnifier in
// full colour, drawn on a 32-unit grid so that each size of the icon theme
// (and the scalable picture below) shows one picture. The list rows sit on
// even units, so at 16 pixels they still fall on whole pixels.
namespace desktop_icon {

const QRectF kWindow(1.5, 3.5, 26, 24);
const qreal kWindowRadius = 2;
const QRectF kTitle(1.5, 3.5, 26, 6);
const QRectF kTitleButton(21, 5, 4, 3);
const int kRowTop = 12, kRowStep = 4, kRows = 4;
const QRectF kBullet(4, 0, 4, 2), kBar(10, 0, 14, 2); // top taken from the row
const QPointF kLens(19.5, 19.5);
const qreal kLensRadius = 6, kRimWidth = 2;
const QPointF kHandleFrom(24.5, 24.5), kHandleTo(29.5, 29.5);
const qreal kHandleWidth = 4;

const QColor kFrame(24, 44, 120), kTitleLeft(32, 64, 168), kTitleRight(84, 140, 230);
const QColor kPageTop(255, 255, 255), kPageBottom(226, 232, 242), kButton(214, 220, 232);
const QColor kBulletColour(40, 150, 60), kBarColour(146, 152, 166);
const QColor kGlassCentre(215, 255, 255), kGlassEdge(30, 190, 220), kRim(34, 34, 44);
const QColor kHandleLight(190, 50, 40), kHandleDark(100, 10, 10);
const int kGlassAlpha = 220;

void Draw(QPainter& p, int size) {
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);

    QPainterPath window;
    window.addRoundedRect(kWindow, kWindowRadius, kWindowRadius);
    QLinearGradient page(kWindow.topLeft(), kWindow.bottomLeft());
    page.setColorAt(0, kPageTop);
    page.setColorAt(1, kPageBottom);
    p.setPen(Qt::NoPen);
    p.setBrush(page);
    p.drawPath(window);

    QPainterPath title;
    title.addRect(kTitle);
    QLinearGradient bar(kTitle.topLeft(), kTitle.topRight());
    bar.setColorAt(0, kTitleLeft);
    bar.setColorAt(1, kTitleRight);
    p.setBrush(bar);
    p.drawPath(title.intersected(window));
    p.setBrush(kButton);
    p.drawRect(kTitleButton);

    for (int i = 0; i < kRows; ++i) {
        const qreal top = kRowTop + i * kRowStep;
        p.fillRect(kBullet.translated(0, top), kBulletColour);
        p.fillRect(kBar.translated(0, top), kBarColour);
    }

    p.setPen(QPen(kFrame, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(window);

    QLinearGradient handle(kHandleFrom, kHandleTo);
    handle.setColorAt(0, kHandleLight);
    handle.setColorAt(1, kHandleDark);
    p.setPen(QPen(QBrush(handle), kHandleWidth, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(kHandleFrom, kHandleTo);

    QRadialGradient glass(kLens - QPointF(2, 2), kLensRadius + 2);
    QColor centre = kGlassCentre, edge = kGlassEdge;
    centre.setAlpha(kGlassAlpha);
    edge.setAlpha(kGlassAlpha);
    glass.setColorAt(0, centre);
    glass.setColorAt(1, edge);
    p.setPen(QPen(kRim, kRimWidth));
    p.setBrush(glass);
    p.drawEllipse(kLens, kLensRadius, kLensRadius);
}

QImage Png(int size) {
    QImage img = Canvas(size);
    QPainter p(&img);
    Draw(p, size);
    p.end();
    return img.convertToFormat(QImage::Format_ARGB32);
}

QString Number(qreal v) {
    return QString::number(v, 'g', 6);
}

QString Colour(QColor c) {
    return c.name(QColor::HexRgb);
}

// The same picture as Draw() in SVG, written out by hand from the same
// numbers: the build has no SVG module to record a painter with.
QByteArray Svg() {
    QString s;
    QTextStream out(&s);
    const qreal alpha = kGlassAlpha / 255.0;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\" "
           "viewBox=\"0 0 32 32\">\n"
        << "  <defs>\n"
        << "    <linearGradient id=\"page\" x1=\"0\" y1=\"" << Number(kWindow.top())
        << "\" x2=\"0\" y2=\"" << Number(kWindow.bottom())
        << "\" gradientUnits=\"userSpaceOnUse\">\n"
        << "      <stop offset=\"0\" stop-color=\"" << Colour(kPageTop) << "\"/>\n"
        << "      <stop offset=\"1\" stop-color=\"" << Colour(kPageBottom) << "\"/>\n"
        << "    </linearGradient>\n"
        << "    <linearGradient id=\"title\" x1=\"" << Number(kTitle.left()) << "\" y1=\"0\" x2=\""
        << Number(kTitle.right()) << "\" y2=\"0\" gradientUnits=\"userSpaceOnUse\">\n"
        << "      <stop offset=\"0\" stop-color=\"" << Colour(kTitleLeft) << "\"/>\n"
        << "      <stop offset=\"1\" stop-color=\"" << Colour(kTitleRight) << "\"/>\n"
        << "    </linearGradient>\n"
        << "    <linearGradient id=\"handle\" x1=\"" << Number(kHandleFrom.x()) << "\" y1=\""
        << Number(kHandleFrom.y()) << "\" x2=\"" << Number(kHandleTo.x()) << "\" y2=\""
        << Number(kHandleTo.y()) << "\" gradientUnits=\"userSpaceOnUse\">\n"
        << "      <stop offset=\"0\" stop-color=\"" << Colour(kHandleLight) << "\"/>\n"
        << "      <stop offset=\"1\" stop-color=\"" << Colour(kHandleDark) << "\"/>\n"
        << "    </linearGradient>\n"
        << "    <radialGradient id=\"glass\" cx=\"" << Number(kLens.x() - 2) << "\" cy=\""
        << Number(kLens.y() - 2) << "\" r=\"" << Number(kLensRadius + 2)
        << "\" gradientUnits=\"userSpaceOnUse\">\n"
        << "      <stop offset=\"0\" stop-color=\"" << Colour(kGlassCentre) << "\" stop-opacity=\""
        << Number(alpha) << "\"/>\n"
        << "      <stop offset=\"1\" stop-color=\"" << Colour(kGlassEdge) << "\" stop-opacity=\""
        << Number(alpha) << "\"/>\n"
        << "    </radialGradient>\n"
        << "    <clipPath id=\"window\">\n"
        << "      <rect x=\"" << Number(kWindow.x()) << "\" y=\"" << Number(kWindow.y())
        << "\" width=\"" << Number(kWindow.width()) << "\" height=\"" << Number(kWindow.height())
        << "\" rx=\"" << Number(kWindowRadius) << "\"/>\n"
        << "    </clipPath>\n"
        << "  </defs>\n";
    const auto rect = [&out](QRectF r, const QString& fill, const char* extra = "") {
        out << "  <rect x=\"" << Number(r.x()) << "\" y=\"" << Number(r.y()) << "\" width=\""
            << Number(r.width()) << "\" height=\"" << Number(r.height()) << "\" fill=\"" << fill
            << "\"" << extra << "/>\n";
    };
    out << "  <rect x=\"" << Number(kWindow.x()) << "\" y=\"" << Number(kWindow.y())
        << "\" width=\"" << Number(kWindow.width()) << "\" height=\"" << Number(kWindow.height())
        << "\" rx=\"" << Number(kWindowRadius) << "\" fill=\"url(#page)\"/>\n";
    rect(kTitle, QStringLiteral("url(#title)"), " clip-path=\"url(#window)\"");
    rect(kTitleButton, Colour(kButton));
    for (int i = 0; i < kRows; ++i) {
        const qreal top = kRowTop + i * kRowStep;
        rect(kBullet.translated(0, top), Colour(kBulletColour));
        rect(kBar.translated(0, top), Colour(kBarColour));
    }
    out << "  <rect x=\"" << Number(kWindow.x()) << "\" y=\"" << Number(kWindow.y())
        << "\" width=\"" << Number(kWindow.width()) << "\" height=\"" << Number(kWindow.height())
        << "\" rx=\"" << Number(kWindowRadius) << "\" fill=\"none\" stroke=\"" << Colour(kFrame)
        << "\" stroke-width=\"1\"/>\n"
        << "  <line x1=\"" << Number(kHandleFrom.x()) << "\" y1=\"" << Number(kHandleFrom.y())
        << "\" x2=\"" << Number(kHandleTo.x()) << "\" y2=\"" << Number(kHandleTo.y())
        << "\" stroke=\"url(#handle)\" stroke-width=\"" << Number(kHandleWidth)
        << "\" stroke-linecap=\"round\"/>\n"
        << "  <circle cx=\"" << Number(kLens.x()) << "\" cy=\"" << Number(kLens.y()) << "\" r=\""
        << Number(kLensRadius) << "\" fill=\"url(#glass)\" stroke=\"" << Colour(kRim)
        << "\" stroke-width=\"" << Number(kRimWidth) << "\"/>\n"
        << "</svg>\n";
    out.flush();
    return s.toUtf8();
}

// Writes the icon theme's sizes and the scalable picture under
// <resources>/icons/hicolor, named after the program's desktop id.
bool Save(const QString& resources) {
    const QString name = QStringLiteral("example.drovik.DrovikDLLInfo");
    const QDir root(resources + QStringLiteral("/icons/hicolor"));
    bool ok = true;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        ok &= root.mkpath(folder);
        ok &= Png(size).save(root.filePath(folder + QLatin1Char('/') + name + ".png"));
    }
    ok &= root.mkpath(QStringLiteral("scalable/apps"));
    QFile svg(root.filePath(QStringLiteral("scalable/apps/") + name + ".svg"));
    ok &= svg.open(QIODevice::WriteOnly | QIODevice::Truncate);
    const QByteArray text = Svg();
    ok &= svg.write(text) == text.size();
    return ok;
}

} // namespace desktop_icon

// Appends the low `bytes` bytes of `v`, least significant first, as the
// Windows file formats store their numbers.
void PutLittle(QByteArray& out, qint64 v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// A Windows icon file (.ico) holding the given pictures, each stored as PNG,
// which Windows reads in icon files since Vista. Each is at most 256 pixels
// square; the directory stores 256 as 0.
QByteArray Ico(const QList<QImage>& images) {
    QList<QByteArray> pngs;
    for (const QImage& image : images) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG"))
            return {};
        pngs.push_back(png);
    }
    QByteArray out;
    auto put16 = [&out](int v) { PutLittle(out, v, 2); };
    auto put32 = [&out](qint64 v) { PutLittle(out, v, 4); };
    put16(0); // reserved
    put16(1); // an icon, not a cursor
    put16(int(images.size()));
    qint64 offset = 6 + 16 * images.size();
    for (int i = 0; i < images.size(); ++i) {
        out.append(char(images[i].width() & 0xFF));
        out.append(char(images[i].height() & 0xFF));
        out.append(char(0)); // colours in a palette: none below 8 bits per pixel
        out.append(char(0)); // reserved
        put16(1);            // planes
        put16(32);           // bits per pixel
        put32(pngs[i].size());
        put32(offset);
        offset += pngs[i].size();
    }
    for (const QByteArray& png : pngs)
        out.append(png);
    return out;
}

bool SaveFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// A 32-bit Windows bitmap with its alpha: a BITMAPV5HEADER whose bit fields
// name the alpha byte, the form both back ends read (Qt's own writer drops
// the alpha). Rows bottom-up, as bitmaps usually store them.
QByteArray Bmp32(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const int infoSize = 124;
    const qint64 pixelsAt = 14 + infoSize;
    const qint64 imageSize = qint64(image.width()) * image.height() * 4;
    QByteArray out;
    auto put16 = [&out](int v) { PutLittle(out, v, 2); };
    auto put32 = [&out](qint64 v) { PutLittle(out, v, 4); };
    out.append("BM");
    put32(pixelsAt + imageSize);
    put32(0); // reserved
    put32(pixelsAt);
    put32(infoSize);
    put32(image.width());
    put32(image.height()); // positive: bottom-up
    put16(1);              // planes
    put16(32);             // bits per pixel
    put32(3);              // BI_BITFIELDS
    put32(imageSize);
    put32(2835);           // 72 dots per inch, in dots per metre
    put32(2835);
    put32(0);              // colours used: no palette
    put32(0);              // important colours
    put32(0x00FF0000);     // red, green, blue and alpha masks
    put32(0x0000FF00);
    put32(0x000000FF);
    put32(0xFF000000);
    out.append("BGRs");    // LCS_sRGB, stored little-endian
    out.append(QByteArray(36 + 12, '\0')); // end points and gamma: unused with sRGB
    put32(4);              // LCS_GM_IMAGES
    put32(0);              // no profile
    put32(0);
    put32(0);              // reserved
    for (int y = image.height() - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            put32(line[x]);
    }
    return out;
}

// A run of `steps` colours from `from` to `to`, both ends included.
void Ramp(QList<QRgb>& palette, QColor from, QColor to, int steps) {
    for (int i = 0; i < steps; ++i) {
        const qreal t = steps > 1 ? qreal(i) / (steps - 1) : 0;
        palette.push_back(qRgb(qRound(from.red() + (to.red() - from.red()) * t),
                               qRound(from.green() + (to.green() - from.green()) * t),
                               qRound(from.blue() + (to.blue() - from.blue()) * t)));
    }
}

// A gear of `teeth` teeth around `centre`.
QPainterPath Gear(QPointF centre, qreal outer, qreal inner, int teeth) {
    QPainterPath path;
    const qreal step = 2 * M_PI / teeth;
    for (int i = 0; i < teeth; ++i) {
        const qreal a = i * step;
        const qreal angles[] = {a - step * 0.30, a - step * 0.18, a + step * 0.18, a + step * 0.30};
        const qreal radii[] = {inner, outer, outer, inner};
        for (int k = 0; k < 4; ++k) {
            const QPointF p(centre.x() + radii[k] * std::cos(angles[k]),
                            centre.y() + radii[k] * std::sin(angles[k]));
            if (i == 0 && k == 0)
                path.moveTo(p);
            else
                path.lineTo(p);
        }
        const qreal next = (i + 1) * step - step * 0.30;
        path.arcTo(QRectF(centre.x() - inner, centre.y() - inner, 2 * inner, 2 * inner),
                   -qRadiansToDegrees(a + step * 0.30),
                   -qRadiansToDegrees(next - (a + step * 0.30)));
    }
    path.closeSubpath();
    return path;
}

// A module block: a rounded brick with a puzzle knob on top.
void Module(QPainter& p, QRectF r, QColor dark, QColor light) {
    QPainterPath brick;
    brick.addRoundedRect(r, 4, 4);
    QPainterPath knob;
    knob.addEllipse(QPointF(r.center().x(), r.top()), 6, 5);
    const QPainterPath shape = brick.united(knob);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(10, 20, 40, 90));
    p.drawPath(shape.translated(2, 3));
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, light);
    g.setColorAt(1, dark);
    p.setPen(QPen(dark.darker(150), 1));
    p.setBrush(g);
    p.drawPath(shape);
    p.setPen(QPen(QColor(255, 255, 255, 150), 1));
    p.drawLine(QPointF(r.left() + 5, r.top() + 3.5), QPointF(r.center().x() - 9, r.top() + 3.5));
    p.setPen(QColor(255, 255, 255, 200));
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(r.left() + 9, r.top() + 10 + i * 4),
                   QPointF(r.right() - 9 - i * 6, r.top() + 10 + i * 4));
}

// The About box's picture, 100x200 with a 256-colour palette: a gear over a
// stack of module bricks on a night-blue to teal sky.
QImage AboutPicture() {
    const QColor top(18, 28, 80), bottom(24, 140, 140);
    const QColor goldDark(110, 60, 0), gold(240, 176, 32), goldLight(255, 244, 176);
    const QColor redDark(150, 30, 20), redLight(255, 130, 90);
    const QColor greenDark(20, 110, 40), greenLight(140, 230, 120);
    const QColor violetDark(80, 40, 140), violetLight(190, 150, 255);

    QImage img(100, 200, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 200);
    sky.setColorAt(0, top);
    sky.setColorAt(1, bottom);
    p.fillRect(img.rect(), sky);

    // Stars in the dark part of the sky.
    p.setPen(Qt::NoPen);
    const QPointF stars[] = {{9, 9}, {88, 14}, {14, 104}, {91, 96}, {80, 6}, {6, 60}, {95, 52}};
    for (const QPointF& s : stars) {
        p.setBrush(QColor(255, 255, 255, 200));
        p.drawEllipse(s, 1.1, 1.1);
    }

    // Links from the gear down to the bricks: what a module loads.
    p.setPen(QPen(QColor(200, 240, 255, 170), 1.5, Qt::DashLine, Qt::RoundCap));
    p.drawLine(QPointF(50, 92), QPointF(50, 112));
    p.drawLine(QPointF(28, 120), QPointF(28, 146));
    p.drawLine(QPointF(72, 120), QPointF(72, 172));

    const QPointF centre(50, 52);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(10, 20, 40, 90));
    p.drawPath(Gear(centre + QPointF(2, 3), 36, 28, 10));
    QRadialGradient metal(centre - QPointF(12, 14), 52);
    metal.setColorAt(0, goldLight);
    metal.setColorAt(0.45, gold);
    metal.setColorAt(1, goldDark);
    p.setPen(QPen(goldDark, 1.2));
    p.setBrush(metal);
    QPainterPath gear = Gear(centre, 36, 28, 10);
    QPainterPath hole;
    hole.addEllipse(centre, 17, 17);
    p.drawPath(gear.subtracted(hole));
    p.setBrush(QColor(255, 250, 235));
    p.setPen(QPen(goldDark, 1.2));
    p.drawEllipse(centre, 15, 15);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(12);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(18, 28, 80));
    p.drawText(QRectF(centre.x() - 15, centre.y() - 15, 30, 30), Qt::AlignCenter,
               QStringLiteral("DLL"));

    Module(p, QRectF(14, 112, 72, 24), redDark, redLight);
    Module(p, QRectF(8, 146, 50, 22), greenDark, greenLight);
    Module(p, QRectF(44, 172, 50, 22), violetDark, violetLight);
    p.end();

    // The palette follows the picture's own colours, so the reduction keeps
    // the gradients smooth where a generic colour cube would speckle them.
    QList<QRgb> palette;
    Ramp(palette, top, bottom, 72);
    Ramp(palette, top.darker(160), bottom.darker(160), 16);
    Ramp(palette, goldDark, gold, 24);
    Ramp(palette, gold, goldLight, 16);
    Ramp(palette, redDark, redLight, 20);
    Ramp(palette, greenDark, greenLight, 20);
    Ramp(palette, violetDark, violetLight, 20);
    Ramp(palette, QColor(0, 0, 0), QColor(255, 255, 255), 32);
    Ramp(palette, bottom, QColor(200, 240, 255), 12);
    Ramp(palette, goldDark.darker(200), goldDark, 8);
    Ramp(palette, QColor(255, 250, 235), QColor(150, 170, 200), 16);
    while (palette.size() < 256)
        palette.push_back(qRgb(255, 255, 255));
    return img.convertToFormat(QImage::Format_RGB32)
        .convertToFormat(QImage::Format_Indexed8, palette, Qt::ThresholdDither);
}

// The community link's banner, 161x50 in true colour.
QImage CommunityBanner() {
    QImage img(161, 50, QImage::Format_RGB32);
    // The corners outside the rounded banner take the dialog's face colour.
    img.fill(QColor(239, 239, 239));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF band(0.5, 0.5, 160, 49);
    QLinearGradient green(0, 0, 0, 50);
    green.setColorAt(0, QColor(88, 200, 80));
    green.setColorAt(1, QColor(20, 130, 40));
    p.setPen(QPen(QColor(10, 90, 30), 1));
    p.setBrush(green);
    p.drawRoundedRect(band, 7, 7);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawRoundedRect(QRectF(3, 3, 155, 20), 5, 5);

    // A cup with steam: the cafe.
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    QPainterPath cup;
    cup.moveTo(9, 21);
    cup.lineTo(31, 21);
    cup.cubicTo(31, 33, 27, 39, 20, 39);
    cup.cubicTo(13, 39, 9, 33, 9, 21);
    p.drawPath(cup);
    p.setPen(QPen(Qt::white, 2.2));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(27, 24, 9, 8), -90 * 16, 180 * 16);
    p.drawLine(QPointF(8, 42), QPointF(32, 42));
    p.setPen(QPen(QColor(255, 255, 255, 200), 1.6, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 3; ++i) {
        QPainterPath steam;
        const qreal x = 14 + i * 6;
        steam.moveTo(x, 18);
        steam.cubicTo(x - 3, 14, x + 3, 12, x, 7);
        p.drawPath(steam);
    }

    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(15);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(10, 80, 25));
    p.drawText(QRectF(41, 7, 118, 22), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Drovik Utility"));
    p.setPen(Qt::white);
    p.drawText(QRectF(40, 6, 118, 22), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Drovik Utility"));

    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(11);
    small.setBold(true);
    small.setItalic(true);
    p.setFont(small);
    const QRectF pill(41, 30, 44, 15);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(pill, 7.5, 7.5);
    p.setPen(QColor(20, 130, 40));
    p.drawText(pill, Qt::AlignCenter, QStringLiteral("cafe"));
    p.setPen(QColor(230, 255, 225));
    QFont note(QStringLiteral("DejaVu Sans"));
    note.setPixelSize(10);
    p.setFont(note);
    p.drawText(QRectF(90, 30, 68, 15), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("community"));
    return img;
}

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: artwork <resources folder>\n", stderr);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const QImage actions[] = {Printer(), Power(), Refresh(),    Properties(),
                              Cross(),   Help(),  TreePicture()};
    bool ok = true;
    for (int i = 0; i < 7; ++i)
        ok &= SaveFile(dir + QStringLiteral("/actions/%1.bmp").arg(i), Bmp32(actions[i]));
    ok &= QDir(dir).mkpath(QStringLiteral("buttons"));
    ok &= SaveFile(dir + QStringLiteral("/buttons/ok.bmp"), Bmp32(OkTick()));
    // Indexed8 is written with 8 bits per pixel and its palette, RGB32 with 24.
    ok &= QDir(dir).mkpath(QStringLiteral("about"));
    ok &= AboutPicture().save(dir + QStringLiteral("/about/image1.bmp"), "BMP");
    ok &= CommunityBanner().save(dir + QStringLiteral("/about/community.bmp"), "BMP");
    ok &= desktop_icon::Save(dir);
    // The program file's icon on Windows: the 32-pixel application icon the
    // windows show, with the full-colour picture at the other sizes Explorer asks for.
    ok &= SaveFile(dir + QStringLiteral("/DrovikDLLInfo.ico"),
                   Ico({desktop_icon::Png(16), desktop_icon::Png(24), AppIcon(),
                        desktop_icon::Png(48), desktop_icon::Png(256)}));
    return ok ? 0 : 1;
}

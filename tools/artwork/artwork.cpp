// Draws the program's pictures: the seven 16x16 action pictures and the 32x32
// 16-colour application icon. Run by hand when the artwork changes; its output
// is kept in resources/.
//
//   artwork <resources folder>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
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
        ok &= actions[i]
                  .convertToFormat(QImage::Format_ARGB32)
                  .save(dir + QStringLiteral("/actions/%1.png").arg(i));
    ok &= AppIcon().save(dir + QStringLiteral("/DrovikDLLInfo.png"));
    return ok ? 0 : 1;
}

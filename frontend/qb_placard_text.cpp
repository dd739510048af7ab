// Renders a placard's text into a Pixel555 bitmap with QPainter: a light grey panel with a
// black outline two pixels wide and one line of black DejaVu Sans at a fixed pixel size.
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "qb_placard.h"

uint8_t fPlacardRenderText(const char *text, Pixel555 **pixels, int32_t *width, int32_t *height) {
    *pixels = nullptr;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(QB_PLACARD_FONT_PIXELS);
    const QString s = QString::fromUtf8(text);
    const QFontMetricsF metrics(font);
    const double w = metrics.horizontalAdvance(s);
    const double h = metrics.height();
    const int32_t bw = int32_t(std::trunc(w + 14));
    const int32_t bh = int32_t(std::trunc(h + 8));
    if (bw <= 0 || bh <= 0 || bw > 4096 || bh > 4096) return 0;

    // QImage's RGB555 is Pixel555: 16 bits in host order, red 14-10, green 9-5, blue 4-0.
    QImage image(bw, bh, QImage::Format_RGB555);
    image.fill(QColor::fromRgbF(0.88f, 0.88f, 0.88f));
    {
        QPainter painter(&image);
        painter.setPen(QPen(Qt::black, 2));
        painter.drawRect(QRectF(0, 0, bw, bh));
        painter.setFont(font);
        // The baseline sits 7 pixels above the bottom edge, the text 6 pixels from the left.
        painter.drawText(QPointF(6, bh - 7), s);
    }
    Pixel555 *out = static_cast<Pixel555 *>(malloc(size_t(bw) * bh * sizeof(Pixel555)));
    if (!out) return 0;
    for (int32_t y = 0; y < bh; y++) {
        const Pixel555 *line = reinterpret_cast<const Pixel555 *>(image.constScanLine(y));
        for (int32_t x = 0; x < bw; x++)
            out[size_t(y) * bw + x] = line[x] & 0x7FFF;
    }
    *pixels = out;
    *width = bw;
    *height = bh;
    return 1;
}

/*
 * Paints icons with QPainter into transparent square pixmaps of the requested size, scaling all
 * geometry as fractions of that size.
 */
#include "shared/views/Icons.h"

#include <QPainter>

namespace {
QPixmap canvas(int size)
{
    QPixmap pixmap(size, size);
    // A new QPixmap's contents are undefined, so it is cleared to transparent before any painting.
    pixmap.fill(Qt::transparent);
    return pixmap;
}
} // namespace

QPixmap Icons::error(int size, const QColor &color)
{
    QPixmap pixmap = canvas(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // The half-pixel inset keeps the antialiased edge of the circle inside the pixmap.
    p.drawEllipse(QRectF(0.5, 0.5, size - 1, size - 1));
    p.setBrush(Qt::white);
    // The mark's width is an eighth of the size, for example 4 px at 32. The bar and dot below are
    // centred on the midline using it.
    const qreal w = size / 8.0;
    p.drawRoundedRect(QRectF(size / 2.0 - w / 2, size * 0.2, w, size * 0.38), w / 2, w / 2);
    p.drawEllipse(QRectF(size / 2.0 - w * 0.6, size * 0.66, w * 1.2, w * 1.2));
    return pixmap;
}

QIcon Icons::copy(int size, const QColor &color)
{
    QPixmap pixmap = canvas(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen is a twelfth of the size but never thinner than 1 px, for example 2 px at 24.
    QPen pen(color, qMax(1.0, size / 12.0));
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const qreal s = size;
    p.drawRoundedRect(QRectF(s * 0.32, s * 0.32, s * 0.56, s * 0.56), s * 0.08, s * 0.08);
    // The rear sheet shows only its top and left edges, as an L behind the front square.
    p.drawPolyline(QPolygonF({QPointF(s * 0.68, s * 0.12), QPointF(s * 0.12, s * 0.12), QPointF(s * 0.12, s * 0.68)}));
    return QIcon(pixmap);
}

QPixmap Icons::qrCode(int size, const QColor &color)
{
    QPixmap pixmap = canvas(size);
    QPainter p(&pixmap);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // The size is a 7×7 grid: 3×3 finder squares at cells (0,0), (4,0) and (0,4), plus three
    // single cells in the lower right.
    const qreal cell = size / 7.0;
    auto finder = [&](qreal x, qreal y) {
        p.drawRect(QRectF(x, y, cell * 3, cell * 3));
        // The lambda switches the brush to white for the inner ring and then back to `color`, so
        // later drawRect calls paint in the icon colour.
        p.setBrush(Qt::white);
        p.drawRect(QRectF(x + cell * 0.6, y + cell * 0.6, cell * 1.8, cell * 1.8));
        p.setBrush(color);
        p.drawRect(QRectF(x + cell, y + cell, cell, cell));
    };
    finder(0, 0);
    finder(cell * 4, 0);
    finder(0, cell * 4);
    p.drawRect(QRectF(cell * 4, cell * 4, cell, cell));
    p.drawRect(QRectF(cell * 6, cell * 5, cell, cell));
    p.drawRect(QRectF(cell * 5, cell * 6, cell, cell));
    return pixmap;
}

/*
 * Draws the auth pages' glyphs with QPainter into transparent pixmaps instead of loading image
 * files. pixmap() makes a double-density canvas and hands a painter to drawGlyph, which strokes or
 * fills one glyph with every coordinate a fraction of the logical size. icon() wraps that pixmap
 * in a QIcon, and nothing is cached, so each call paints anew.
 */
#include "features/auth/presentation/widgets/AuthIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace {

void drawGlyph(QPainter &p, AuthIcons::Glyph glyph, qreal s, const QColor &color)
{
    // Stroke width grows with size but never drops below 1.5: at s = 18 it is 1.5, and at s = 36
    // it is 3.
    QPen pen(color, qMax<qreal>(1.5, s / 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
    case AuthIcons::Glyph::Phone:
        p.drawRoundedRect(QRectF(s * 0.3, s * 0.1, s * 0.4, s * 0.8), s * 0.08, s * 0.08);
        p.drawLine(QPointF(s * 0.45, s * 0.78), QPointF(s * 0.55, s * 0.78));
        break;
    case AuthIcons::Glyph::Sms: {
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(s * 0.12, s * 0.18, s * 0.76, s * 0.52), s * 0.1, s * 0.1);
        p.drawPath(bubble);
        p.drawLine(QPointF(s * 0.3, s * 0.7), QPointF(s * 0.22, s * 0.86));
        // The brush is switched only after the outline is drawn, so the bubble stays hollow while
        // the three dots at x = 0.34, 0.50 and 0.66 of s come out filled.
        p.setBrush(color);
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(s * (0.34 + 0.16 * i), s * 0.44), s * 0.03, s * 0.03);
        break;
    }
    case AuthIcons::Glyph::Mail:
        p.drawRect(QRectF(s * 0.12, s * 0.24, s * 0.76, s * 0.52));
        p.drawPolyline(QPolygonF({QPointF(s * 0.12, s * 0.24), QPointF(s * 0.5, s * 0.52), QPointF(s * 0.88, s * 0.24)}));
        break;
    case AuthIcons::Glyph::Lock:
        p.drawRoundedRect(QRectF(s * 0.22, s * 0.44, s * 0.56, s * 0.44), s * 0.06, s * 0.06);
        // Qt arc angles are in sixteenths of a degree, so 0 to 180*16 is the upper half of the
        // ellipse, the shackle. Its ends sit at y = 0.14 + 0.5/2 = 0.39 of s, and the two short
        // lines join them to the body top at 0.44.
        p.drawArc(QRectF(s * 0.32, s * 0.14, s * 0.36, s * 0.5), 0, 180 * 16);
        p.drawLine(QPointF(s * 0.32, s * 0.39), QPointF(s * 0.32, s * 0.44));
        p.drawLine(QPointF(s * 0.68, s * 0.39), QPointF(s * 0.68, s * 0.44));
        break;
    case AuthIcons::Glyph::Eye:
    case AuthIcons::Glyph::EyeOff: {
        QPainterPath eye;
        eye.moveTo(s * 0.08, s * 0.5);
        eye.quadTo(s * 0.5, s * 0.05, s * 0.92, s * 0.5);
        eye.quadTo(s * 0.5, s * 0.95, s * 0.08, s * 0.5);
        p.drawPath(eye);
        p.drawEllipse(QPointF(s * 0.5, s * 0.5), s * 0.13, s * 0.13);
        // EyeOff is the open eye plus a diagonal slash, so both cases share one path.
        if (glyph == AuthIcons::Glyph::EyeOff)
            p.drawLine(QPointF(s * 0.15, s * 0.15), QPointF(s * 0.85, s * 0.85));
        break;
    }
    case AuthIcons::Glyph::Person:
    case AuthIcons::Glyph::PersonAdd: {
        // PersonAdd moves the figure a tenth of s to the left, which leaves room for the plus
        // centred at (0.8, 0.42).
        const qreal shift = glyph == AuthIcons::Glyph::PersonAdd ? -s * 0.1 : 0;
        p.drawEllipse(QPointF(s * 0.5 + shift, s * 0.34), s * 0.16, s * 0.16);
        p.drawArc(QRectF(s * 0.2 + shift, s * 0.56, s * 0.6, s * 0.6), 0, 180 * 16);
        if (glyph == AuthIcons::Glyph::PersonAdd) {
            p.drawLine(QPointF(s * 0.8, s * 0.3), QPointF(s * 0.8, s * 0.54));
            p.drawLine(QPointF(s * 0.68, s * 0.42), QPointF(s * 0.92, s * 0.42));
        }
        break;
    }
    case AuthIcons::Glyph::TrendingUp:
        p.drawPolyline(QPolygonF({QPointF(s * 0.1, s * 0.74), QPointF(s * 0.38, s * 0.46), QPointF(s * 0.56, s * 0.62),
                                  QPointF(s * 0.88, s * 0.3)}));
        p.drawPolyline(QPolygonF({QPointF(s * 0.66, s * 0.3), QPointF(s * 0.88, s * 0.3), QPointF(s * 0.88, s * 0.52)}));
        break;
    case AuthIcons::Glyph::ArrowBack:
        p.drawLine(QPointF(s * 0.2, s * 0.5), QPointF(s * 0.8, s * 0.5));
        p.drawPolyline(QPolygonF({QPointF(s * 0.45, s * 0.25), QPointF(s * 0.2, s * 0.5), QPointF(s * 0.45, s * 0.75)}));
        break;
    case AuthIcons::Glyph::WeChat:
        // Solid glyph: two overlapping filled bubbles with no outline, then four eyes that stay
        // white whatever colour is asked for.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QRectF(s * 0.06, s * 0.14, s * 0.56, s * 0.46));
        p.drawEllipse(QRectF(s * 0.38, s * 0.4, s * 0.56, s * 0.46));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(s * 0.24, s * 0.34), s * 0.04, s * 0.04);
        p.drawEllipse(QPointF(s * 0.44, s * 0.34), s * 0.04, s * 0.04);
        p.drawEllipse(QPointF(s * 0.56, s * 0.62), s * 0.035, s * 0.035);
        p.drawEllipse(QPointF(s * 0.76, s * 0.62), s * 0.035, s * 0.035);
        break;
    }
}

} // namespace

QPixmap AuthIcons::pixmap(Glyph glyph, int size, const QColor &color)
{
    // The pixmap is painted at twice the pixel density. Size 18 gives a 36 by 36 pixel image whose
    // device pixel ratio of 2 keeps its logical size at 18, so drawGlyph still works in units of
    // size.
    const qreal ratio = 2.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new QPixmap has undefined contents, so it is cleared to transparent before drawing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    drawGlyph(painter, glyph, size, color);
    return pixmap;
}

QIcon AuthIcons::icon(Glyph glyph, int size, const QColor &color)
{
    return QIcon(pixmap(glyph, size, color));
}

/*
 * Paints a 100-degree arc that a timer of about 33 ms advances by 12 degrees per tick; the timer
 * runs only while the widget is shown.
 */
#include "shared/views/ProgressRing.h"

#include "core/config/AppTheme.h"

#include <QPainter>
#include <QTimerEvent>

ProgressRing::ProgressRing(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("progressRing"));
    setFixedSize(sizeHint());
}

void ProgressRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(AppTheme::accentColor(), 4, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    // The 4-pixel inset equals the pen width, so the stroke and its round caps stay inside the
    // widget.
    const QRectF r = QRectF(rect()).adjusted(4, 4, -4, -4);
    // Qt arc angles are in sixteenths of a degree and run counter-clockwise, so negating m_angle
    // turns the sweep clockwise.
    p.drawArc(r, -m_angle * 16, 100 * 16);
}

void ProgressRing::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timerId)
        return;
    // The modulo keeps the angle in 0..348, stepping 0, 12, ..., 348, 0.
    m_angle = (m_angle + 12) % 360;
    update();
}

void ProgressRing::showEvent(QShowEvent *)
{
    if (!m_timerId)
        m_timerId = startTimer(33);
}

void ProgressRing::hideEvent(QHideEvent *)
{
    if (m_timerId) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
}

/*
 * Lays the labels out as equally stretched flat buttons and paints a rounded track and a white
 * highlight behind them. The selection lives in m_current, while the painted place lives in
 * m_position, a part index that the animation moves fractionally toward m_current. highlightRect
 * turns that index into a rectangle by interpolating between neighbouring part geometries. Clicks
 * pass through _onPartClicked, which drops them when the switch is inert or disabled.
 * setCurrentIndex then restyles the text, starts the slide and emits currentChanged before
 * activated follows.
 */
#include "shared/views/SegmentedSwitch.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVariantAnimation>

#include <cmath>

namespace {
const QColor kTrack(0xEE, 0xF2, 0xF6);
constexpr qreal kTrackRadius = 12;
constexpr qreal kHighlightRadius = 9;
constexpr int kDefaultDuration = 200;

QRectF lerp(const QRectF &from, const QRectF &to, qreal t)
{
    return QRectF(from.x() + (to.x() - from.x()) * t, from.y() + (to.y() - from.y()) * t,
                  from.width() + (to.width() - from.width()) * t, from.height() + (to.height() - from.height()) * t);
}
} // namespace

SegmentedSwitch::SegmentedSwitch(const QStringList &labels, QWidget *parent)
    : QWidget(parent)
    , m_animation(new QVariantAnimation(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(4);
    for (int i = 0; i < labels.size(); ++i) {
        auto *part = new QPushButton(labels.at(i), this);
        part->setFixedHeight(38);
        part->setCursor(Qt::PointingHandCursor);
        row->addWidget(part, 1);
        // i is captured by value, so each button reports its own index even after the loop ends.
        connect(part, &QPushButton::clicked, this, [this, i] { _onPartClicked(i); });
        m_parts.append(part);
    }

    m_animation->setDuration(kDefaultDuration);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    // Each animation step only moves m_position and repaints; the selection itself was already
    // committed in setCurrentIndex.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_position = value.toReal();
        update();
    });
    // Styles the initial state, in which part 0 is selected because m_current starts at 0.
    _restyle();
}

void SegmentedSwitch::setCurrentIndex(int index)
{
    // Out-of-range indexes and the current index are ignored, so re-selecting emits no
    // currentChanged; only activated reports such clicks.
    if (index < 0 || index >= count() || index == m_current)
        return;
    m_current = index;
    _restyle();
    m_animation->stop();
    if (m_animation->duration() > 0) {
        // The slide starts from the present, possibly mid-slide, position, so a quick second click
        // turns the highlight around instead of making it jump.
        m_animation->setStartValue(m_position);
        m_animation->setEndValue(qreal(index));
        m_animation->start();
    } else {
        // With a zero duration the highlight lands at once, without any intermediate frames.
        m_position = index;
        update();
    }
    Q_EMIT currentChanged(index);
}

void SegmentedSwitch::setAnimationDuration(int milliseconds)
{
    // Negative values are clamped to 0, which selects the immediate branch of setCurrentIndex.
    m_animation->setDuration(qMax(0, milliseconds));
}

int SegmentedSwitch::animationDuration() const
{
    return m_animation->duration();
}

void SegmentedSwitch::setLook(Look look)
{
    m_look = look;
    _restyle();
    update();
}

QRectF SegmentedSwitch::highlightRect() const
{
    if (m_parts.isEmpty())
        return {};
    // For example, with 3 parts and m_position 1.25, from is 1 and to is 2, so the rectangle lies
    // a quarter of the way from part 1 to part 2. At 2.0 both are 2 and the fraction is 0.
    const int from = qBound(0, int(std::floor(m_position)), count() - 1);
    const int to = qMin(from + 1, count() - 1);
    return lerp(QRectF(m_parts.at(from)->geometry()), QRectF(m_parts.at(to)->geometry()), m_position - from);
}

void SegmentedSwitch::_onPartClicked(int index)
{
    // An inert switch keeps its look but, like a disabled one, neither selects nor emits.
    if (m_inert || !isEnabled())
        return;
    setCurrentIndex(index);
    Q_EMIT activated(index);
}

void SegmentedSwitch::_restyle()
{
    // The selected weight depends on the look (700 for Bold, 600 for Raised); unselected parts
    // always get 400.
    const int selectedWeight = m_look == Look::Bold ? 700 : 600;
    for (int i = 0; i < count(); ++i) {
        const bool selected = i == m_current;
        m_parts.at(i)->setStyleSheet(
            QStringLiteral("QPushButton { background: transparent; color: %1; font-weight: %2; font-size: 14px;"
                           " border: none; border-radius: %3px; }")
                .arg(selected ? QStringLiteral("#1565C0") : QStringLiteral("#757575"))
                .arg(selected ? selectedWeight : 400)
                .arg(int(kHighlightRadius)));
    }
}

void SegmentedSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kTrack);
    painter.drawRoundedRect(QRectF(rect()), kTrackRadius, kTrackRadius);

    const QRectF highlight = highlightRect();
    // An empty rectangle occurs with no parts, or before layout has given the parts a size; only
    // the track is painted then.
    if (highlight.isEmpty())
        return;
    if (m_look == Look::Raised) {
        // A faint shadow: a few widening, fading outlines below the highlight.
        for (int step = 1; step <= 3; ++step) {
            // Steps 1 to 3 get alpha 8, 6 and 4, and each outline grows half a pixel per side and
            // step pixels downward, so the shadow fades as it widens.
            painter.setBrush(QColor(0, 0, 0, 10 - 2 * step));
            painter.drawRoundedRect(highlight.adjusted(-step * 0.5, 0, step * 0.5, step), kHighlightRadius + step * 0.5,
                                    kHighlightRadius + step * 0.5);
        }
    }
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(highlight, kHighlightRadius, kHighlightRadius);
}

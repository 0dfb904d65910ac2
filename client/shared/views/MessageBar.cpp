/*
 * Provides transient message bars and the per-window stacks that lay them over the bottom of a
 * window. MessageBarStack::of finds or creates one stack per window and placement, kept as a
 * direct child of the window and told apart by object name. addBar reparents a bar into the stack
 * and lays it out again. A bar's remove hides it, emits removed and schedules its deletion, and
 * the stack then takes it out of the layout and lays out again. The stack follows its window's
 * resizes to stay at the bottom edge, and hides itself once it holds no live bars.
 */
#include "shared/views/MessageBar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kEdgeMargin = 20;
constexpr int kBarSpacing = 8;
} // namespace

MessageBar::MessageBar(const QString &message, const QString &closeText, Kind kind, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("messageBar"));
    // Success bars use a light background with green text; Plain bars use a dark background with
    // white text. The close button below follows the same choice.
    const bool success = kind == Kind::Success;
    setStyleSheet(success ? QStringLiteral("#messageBar { background: #DFF6DD; border: 1px solid #B7E4B3; }"
                                           "#messageBar QLabel { color: #0E700E; }")
                          : QStringLiteral("#messageBar { background: #323232; border: none; }"
                                           "#messageBar QLabel { color: white; }"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 10, 10);
    m_label = new QLabel(message, this);
    m_label->setObjectName(QStringLiteral("messageLabel"));
    m_label->setWordWrap(true);
    row->addWidget(m_label, 1);
    auto *close = new QPushButton(closeText, this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(success ? QStringLiteral("QPushButton { color: #0E700E; background: transparent;"
                                                  " border: 1px solid #0E700E; padding: 4px 12px; }")
                                 : QStringLiteral("QPushButton { color: white; background: transparent; border: none;"
                                                  " padding: 4px 8px; }"));
    row->addWidget(close);
    // The close button and any timer both end in remove(), so a bar has a single exit path.
    connect(close, &QPushButton::clicked, this, &MessageBar::remove);
}

QString MessageBar::message() const
{
    return m_label->text();
}

void MessageBar::remove()
{
    // The flag makes remove idempotent: a timer firing after the close button emits no second
    // removed and schedules no second deletion.
    if (m_removed)
        return;
    m_removed = true;
    hide();
    emit removed();
    // The bar is hidden at once, but its deletion is deferred, so the slots connected to removed
    // still run on a live object.
    deleteLater();
}

MessageBarStack *MessageBarStack::of(QWidget *context, Placement placement)
{
    // Stacks attach to the top-level window, so every widget inside that window reaches the same
    // stack.
    QWidget *window = context->window();
    const QString name
        = placement == Placement::Stretched ? QStringLiteral("messageBarStack") : QStringLiteral("snackbarStack");
    // The search covers direct children only. The object name tells the two placements apart, so
    // each window can hold one stack of each.
    if (auto *existing = window->findChild<MessageBarStack *>(name, Qt::FindDirectChildrenOnly))
        return existing;
    auto *stack = new MessageBarStack(window, placement);
    stack->setObjectName(name);
    return stack;
}

MessageBarStack::MessageBarStack(QWidget *window, Placement placement)
    : QWidget(window)
    , m_window(window)
    , m_placement(placement)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(kBarSpacing);
    window->installEventFilter(this);
    // The stack starts hidden; _relayout shows it once it holds a bar.
    hide();
}

void MessageBarStack::addBar(MessageBar *bar)
{
    bar->setParent(this);
    // The column grows upwards: the newest bar sits on top of the older ones.
    m_layout->insertWidget(0, bar);
    connect(bar, &MessageBar::removed, this, [this, bar] {
        // The bar leaves the layout before the relayout, so the size hint no longer counts the
        // hidden bar that is still waiting for deletion.
        m_layout->removeWidget(bar);
        _relayout();
    });
    bar->show();
    _relayout();
}

QList<MessageBar *> MessageBarStack::bars() const
{
    QList<MessageBar *> result;
    for (int i = 0; i < m_layout->count(); ++i) {
        // A removed bar can still sit in the layout until its removed slot has run, so it is
        // filtered out here.
        if (auto *bar = qobject_cast<MessageBar *>(m_layout->itemAt(i)->widget()); bar && !bar->isRemoved())
            result.append(bar);
    }
    return result;
}

bool MessageBarStack::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        _relayout();
    return QWidget::eventFilter(watched, event);
}

void MessageBarStack::_relayout()
{
    if (bars().isEmpty()) {
        hide();
        return;
    }
    // For a window 1000 wide, available is 960. A BottomCentre hint of 250 widens to 320 and is
    // centred at x = (1000 − 320) / 2 = 340.
    const int available = qMax(0, m_window->width() - 2 * kEdgeMargin);
    int width = available;
    if (m_placement == Placement::BottomCentre)
        width = qMin(available, qMax(m_layout->sizeHint().width(), 320));
    // heightForWidth gives the wrapped height of the labels at that width. When the layout has no
    // height-for-width it returns −1, and the size hint is used.
    const int height
        = m_layout->heightForWidth(width) > 0 ? m_layout->heightForWidth(width) : m_layout->sizeHint().height();
    const int x = m_placement == Placement::Stretched ? kEdgeMargin : (m_window->width() - width) / 2;
    setGeometry(x, m_window->height() - kEdgeMargin - height, width, height);
    show();
    // Raising keeps the stack above page widgets created after it.
    raise();
}

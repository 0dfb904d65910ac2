/*
 * A frameless dialog that covers its context's window, paints a dimmed snapshot of that window
 * behind itself and centres a card that holds the content. openModal takes the snapshot and
 * geometry, then opens the dialog through DialogHook. While the dialog is visible, the host's
 * moves and resizes redo the cover. closeWith and dismiss set or clear the value before accept or
 * reject, so the value is in place when finished is emitted.
 */
#include "shared/views/OverlayDialog.h"

#include <QScopedValueRollback>

#include "shared/views/DialogHook.h"

#include <QFrame>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

OverlayDialog::OverlayDialog(QWidget *context, QSize maximumCardSize)
    : QDialog(context ? context->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint)
    , m_host(context ? context->window() : nullptr)
{
    // The dimmed window behind the card is painted from a snapshot rather than with a translucent window: without
    // a compositor (plain X11, Xvfb) translucent windows come out black.
    setAttribute(Qt::WA_DeleteOnClose);

    m_card = new QFrame(this);
    m_card->setObjectName(QStringLiteral("dialogCard"));
    m_card->setStyleSheet(QStringLiteral("#dialogCard { background: white; border: 1px solid #E0E0E0; }"));
    m_card->setMaximumSize(maximumCardSize);
    // The card is at least 320 wide, unless the maximum card width is smaller.
    m_card->setMinimumWidth(qMin(320, maximumCardSize.width()));
    m_card->setAutoFillBackground(true);
    m_cardLayout = new QVBoxLayout(m_card);
    m_cardLayout->setContentsMargins(24, 24, 24, 24);
    m_cardLayout->setSpacing(16);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_card, 0, Qt::AlignCenter);

    // The filter on the host lets the dialog follow the host's moves and resizes.
    if (m_host)
        m_host->installEventFilter(this);
}

void OverlayDialog::closeWith(const QVariant &value)
{
    // The value must be stored before accept(), which emits finished.
    m_value = value;
    accept();
}

void OverlayDialog::dismiss()
{
    m_value.reset();
    reject();
}

void OverlayDialog::openModal()
{
    _coverHost();
    DialogHook::open(this);
}

void OverlayDialog::_coverHost()
{
    // Grabbing a host that was never shown lays it out, which resizes it and lands here again.
    if (m_covering)
        return;
    // The rollback clears the flag on every return path.
    const QScopedValueRollback<bool> covering(m_covering, true);
    if (m_host) {
        // The snapshot is retaken on each cover, so the backdrop follows the host's current size.
        m_backdrop = m_host->grab();
        // The dialog is a separate window, so its geometry is in global coordinates.
        setGeometry(QRect(m_host->mapToGlobal(QPoint(0, 0)), m_host->size()));
        return;
    }
    // Without a host, the dialog takes its size hint, at least 400×300, centred on the primary
    // screen. With no screen it keeps the size from adjustSize.
    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(0, 0), sizeHint().expandedTo(QSize(400, 300)));
        r.moveCenter(screen->availableGeometry().center());
        setGeometry(r);
    }
}

void OverlayDialog::mousePressEvent(QMouseEvent *event)
{
    // A press on the dimmed area is accepted even when dismissing is off, so it never reaches
    // QDialog's handling.
    if (!m_card->geometry().contains(event->position().toPoint())) {
        if (m_dismissOnOutsideClick)
            dismiss();
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void OverlayDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_backdrop.isNull())
        painter.drawPixmap(rect(), m_backdrop);
    else
        painter.fillRect(rect(), palette().window());
    // A black layer at alpha 80 of 255 dims the whole backdrop.
    painter.fillRect(rect(), QColor(0, 0, 0, 80));
}

bool OverlayDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Only a visible dialog follows the host; before it opens, openModal does the covering.
    if (watched == m_host && (event->type() == QEvent::Move || event->type() == QEvent::Resize) && isVisible())
        _coverHost();
    return QDialog::eventFilter(watched, event);
}

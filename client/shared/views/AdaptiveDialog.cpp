/*
 * Builds a card dialog on OverlayDialog, opens it modally without blocking, and reports the value
 * it was closed with through a callback or by resuming a coroutine. The card holds a wrapped
 * title, the optional content and a row of equally stretched action buttons. Each button's handler
 * receives the dialog and decides how to close it. show returns the open dialog. showAsync hands
 * that dialog to an awaiter that copies the value on QDialog::finished and resumes the coroutine
 * on a later event-loop turn.
 */
#include "shared/views/AdaptiveDialog.h"

#include "core/config/AppTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QTimer>

#include <coroutine>

namespace {

// Destructive actions get a filled style with no border, others a light style with a 1px border.
// Both keep square corners and the same padding, so the buttons in one row line up.
QString actionButtonStyle(bool destructive)
{
    if (destructive) {
        return QStringLiteral("QPushButton { background-color: #D32F2F; color: white; border: none; border-radius: 0px;"
                              " padding: 8px 16px; font-size: 14px; }"
                              "QPushButton:hover { background-color: #C62828; }"
                              "QPushButton:disabled { background-color: #EF9A9A; }");
    }
    return QStringLiteral("QPushButton { background-color: #FBFBFB; color: #1B1B1B; border: 1px solid #D0D0D0;"
                          " border-radius: 0px; padding: 8px 16px; font-size: 14px; }"
                          "QPushButton:hover { background-color: #F0F0F0; }"
                          "QPushButton:disabled { color: #A0A0A0; }");
}

} // namespace

OverlayDialog *AdaptiveDialog::show(QWidget *context, const QString &title, QWidget *content,
                                    const QList<AdaptiveDialogAction> &actions, ClosedCallback onClosed)
{
    // Only the card is capped at 368×756; the dialog itself covers the context's window.
    auto *dialog = new OverlayDialog(context, QSize(368, 756));
    dialog->setObjectName(QStringLiteral("adaptiveDialog"));
    dialog->setWindowTitle(title);

    auto *titleLabel = new QLabel(title, dialog->card());
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleLabel->setWordWrap(true);
    AppTheme::applyTextStyle(titleLabel, AppTheme::TextStyle::Title);
    dialog->cardLayout()->addWidget(titleLabel);

    if (content) {
        // Once reparented into the card, the content is deleted with the dialog, which deletes
        // itself after closing.
        content->setParent(dialog->card());
        dialog->cardLayout()->addWidget(content);
    }

    auto *buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(8);
    int index = 0;
    for (const AdaptiveDialogAction &action : actions) {
        auto *button = new QPushButton(action.label, dialog->card());
        // Object names follow the order of the actions, so the first button is actionButton0, the
        // second actionButton1, and so on.
        button->setObjectName(QStringLiteral("actionButton%1").arg(index++));
        button->setStyleSheet(actionButtonStyle(action.isDestructive));
        button->setCursor(Qt::PointingHandCursor);
        // A button without a handler stays visible but disabled and gets no connection.
        button->setEnabled(static_cast<bool>(action.onPressed));
        if (action.onPressed) {
            // The handler is called with the dialog only while the guard still points at a living
            // dialog.
            QPointer<OverlayDialog> guard(dialog);
            auto handler = action.onPressed;
            QObject::connect(button, &QPushButton::clicked, dialog, [guard, handler] {
                if (guard)
                    handler(*guard);
            });
        }
        // A stretch of 1 on every button splits the row width equally among them.
        buttonRow->addWidget(button, 1);
    }
    dialog->cardLayout()->addLayout(buttonRow);

    if (onClosed) {
        // finished is emitted for accept and reject alike, including an outside click. value()
        // then holds what closeWith stored, or nothing.
        QObject::connect(dialog, &QDialog::finished, dialog, [dialog, onClosed](int) { onClosed(dialog->value()); });
    }
    // openModal returns at once. The returned pointer is only good until the dialog closes and
    // deletes itself.
    dialog->openModal();
    return dialog;
}

namespace {

// Resumes the awaiting coroutine once the dialog has closed (or vanished without closing), outside the signal
// emission so that the dialog finishes its own close first.
class DialogClosed
{
public:
    explicit DialogClosed(OverlayDialog *dialog)
        : m_dialog(dialog)
    {
    }

    // No suspension happens when the dialog is already gone or hidden; await_resume then gives an
    // empty optional, because m_value was never set.
    bool await_ready() const { return !m_dialog || !m_dialog->isVisible(); }

    void await_suspend(std::coroutine_handle<> awaiting)
    {
        // Closing is followed by deletion, so both signals can arrive. The shared flag lets only
        // the first of them resume the coroutine.
        auto resumed = std::make_shared<bool>(false);
        auto resume = [resumed, awaiting] {
            if (std::exchange(*resumed, true))
                return;
            // The zero timer resumes the coroutine after the current signal emission has returned,
            // not inside it.
            QTimer::singleShot(0, [awaiting] { awaiting.resume(); });
        };
        // The value is copied here, before the dialog deletes itself. `this` lives in the
        // suspended coroutine's frame, so it stays valid until the resume.
        QObject::connect(m_dialog, &QDialog::finished, m_dialog, [this, resume](int) {
            m_value = m_dialog->value();
            resume();
        });
        // This connection has no context object, so it still runs as the dialog is destroyed. If
        // the dialog dies without finishing, m_value stays empty.
        QObject::connect(m_dialog, &QObject::destroyed, [resume] { resume(); });
    }

    std::optional<QVariant> await_resume() const { return m_value; }

private:
    QPointer<OverlayDialog> m_dialog;
    std::optional<QVariant> m_value;
};

} // namespace

QCoro::Task<std::optional<QVariant>> AdaptiveDialog::showAsync(QWidget *context, const QString &title,
                                                               QWidget *content,
                                                               const QList<AdaptiveDialogAction> &actions)
{
    // show() has already opened the dialog, so in the normal case await_ready sees it visible and
    // the coroutine suspends.
    co_return co_await DialogClosed(show(context, title, content, actions));
}

QWidget *AdaptiveDialog::textContent(const QString &text)
{
    // The label has no parent; show() reparents it when it is passed as content.
    auto *label = new QLabel(text);
    label->setObjectName(QStringLiteral("contentLabel"));
    label->setWordWrap(true);
    AppTheme::applyTextStyle(label, AppTheme::TextStyle::Body);
    return label;
}

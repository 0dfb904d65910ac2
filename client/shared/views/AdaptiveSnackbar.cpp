/*
 * Adds a success-styled bar to the bottom-centre stack of the context's window and removes it
 * again after kDurationMs (3000 ms).
 */
#include "shared/views/AdaptiveSnackbar.h"

#include "shared/views/MessageBar.h"
#include "shared/views/UiScheduler.h"

#include <QPointer>

MessageBar *AdaptiveSnackbar::show(QWidget *context, const QString &message)
{
    auto *stack = MessageBarStack::of(context, MessageBarStack::Placement::BottomCentre);
    auto *bar = new MessageBar(message, QStringLiteral("✕"), MessageBar::Kind::Success);
    bar->setObjectName(QStringLiteral("snackbar"));
    stack->addBar(bar);
    QPointer<MessageBar> guard(bar);
    // If the bar was already closed and deleted, the guard turns the timer into a no-op.
    UiScheduler::schedule(bar, std::chrono::milliseconds(kDurationMs), [guard] {
        if (guard)
            guard->remove();
    });
    return bar;
}

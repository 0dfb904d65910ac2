#include "core/utils/PlatformMessageUtils.h"

#include "shared/views/MessageBar.h"
#include "shared/views/UiScheduler.h"

#include <QPointer>

MessageBar *PlatformMessageUtils::showMessage(QWidget *context, const QString &message)
{
    auto *stack = MessageBarStack::of(context, MessageBarStack::Placement::Stretched);
    auto *bar = new MessageBar(message, QStringLiteral("关闭"), MessageBar::Kind::Success);
    stack->addBar(bar);
    // The bar may already be gone when the timer fires ("关闭" pressed, window closed): the guard and the bar's own
    // idempotent removal make that harmless.
    QPointer<MessageBar> guard(bar);
    UiScheduler::schedule(bar, std::chrono::milliseconds(kDurationMs), [guard] {
        if (guard)
            guard->remove();
    });
    return bar;
}

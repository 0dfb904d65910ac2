/*
 * Delayed UI tasks go either to a replaceable function kept in a function-local static or, when
 * that is empty, to QTimer::singleShot bound to the context object.
 */
#include "shared/views/UiScheduler.h"

#include <QTimer>

namespace {
UiScheduler::Scheduler &customScheduler()
{
    static UiScheduler::Scheduler scheduler;
    return scheduler;
}
} // namespace

void UiScheduler::schedule(QObject *context, std::chrono::milliseconds delay, std::function<void()> task)
{
    if (customScheduler()) {
        customScheduler()(context, delay, std::move(task));
        return;
    }
    QTimer::singleShot(delay, context, std::move(task));
}

void UiScheduler::setScheduler(Scheduler scheduler)
{
    customScheduler() = std::move(scheduler);
}

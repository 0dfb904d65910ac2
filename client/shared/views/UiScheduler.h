#pragma once

#include <chrono>
#include <functional>

class QObject;

// Delayed UI work (info bars that remove themselves, and the like) goes through here so that tests can fire the
// delays themselves instead of waiting real seconds.
class UiScheduler
{
public:
    UiScheduler() = delete;

    // Runs `task` on the UI thread after `delay`, unless `context` has been destroyed by then.
    using Scheduler
        = std::function<void(QObject *context, std::chrono::milliseconds delay, std::function<void()> task)>;

    static void schedule(QObject *context, std::chrono::milliseconds delay, std::function<void()> task);
    // An empty function restores the QTimer-based default.
    static void setScheduler(Scheduler scheduler);
};

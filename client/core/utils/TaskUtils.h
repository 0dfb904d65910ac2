#pragma once

#include <QCoroTask>
#include <QEventLoop>

#include <exception>
#include <optional>
#include <type_traits>

class TaskUtils
{
public:
    TaskUtils() = delete;

    // Runs task to its end in a nested event loop and hands back its value, or rethrows
    // what it raised. Use this instead of QCoro::waitFor, which (in QCoro 0.8) never
    // returns when the task throws. Only for start-up and tests: a nested loop inside
    // the running UI would re-enter it.
    template<typename T>
    static T waitFor(QCoro::Task<T> task)
    {
        QEventLoop loop;
        std::exception_ptr error;
        bool done = false;
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
        auto runner = [&]() -> QCoro::Task<void> {
            try {
                if constexpr (std::is_void_v<T>) {
                    co_await task;
                    value = true;
                } else {
                    value = co_await task;
                }
            } catch (...) {
                error = std::current_exception();
            }
            done = true;
            loop.quit();
        };
        auto running = runner();
        if (!done)
            loop.exec();
        if (error)
            std::rethrow_exception(error);
        if constexpr (!std::is_void_v<T>)
            return std::move(*value);
    }
};

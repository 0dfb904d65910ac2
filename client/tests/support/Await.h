#pragma once

#include "core/utils/TaskUtils.h"

namespace TestAwait {
// Runs task to its end and hands back its value or rethrows its exception.
template<typename T>
T waitFor(QCoro::Task<T> task)
{
    return TaskUtils::waitFor(std::move(task));
}
}  // namespace TestAwait

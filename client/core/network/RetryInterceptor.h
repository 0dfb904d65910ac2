#pragma once

#include "core/network/TransportError.h"

#include <QCoroTask>

#include <functional>

// A 403 with an empty body is sent once more; a request is sent at most twice.
class RetryInterceptor
{
public:
    static constexpr const char *retriedKey = "_retried";

    static bool qualifies(const TransportError &error);
    static bool alreadyRetried(const ApiRequest &request);

    // Answers with the second attempt's answer, or raises the FIRST error when the error
    // does not qualify or the second attempt fails in any way.
    static QCoro::Task<ApiResponse> onError(TransportError error,
                                            std::function<QCoro::Task<ApiResponse>(ApiRequest)> resend);
};

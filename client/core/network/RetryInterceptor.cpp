/*
 * onError resends once, and only for a BadResponse whose status is 403 with an empty decoded body,
 * on a request not yet marked with retriedKey. The copy it resends carries the mark, so a failure
 * of that copy cannot trigger another retry. Any failure of the resend is discarded and the
 * original error is raised.
 */
#include "core/network/RetryInterceptor.h"

bool RetryInterceptor::qualifies(const TransportError &error)
{
    if (error.kind() != TransportErrorKind::BadResponse)
        return false;
    const auto &response = error.response();
    return response && response->status == 403 && !response->body.has_value();
}

bool RetryInterceptor::alreadyRetried(const ApiRequest &request)
{
    return request.extra.value(QLatin1String(retriedKey)).toBool();
}

QCoro::Task<ApiResponse> RetryInterceptor::onError(TransportError error,
                                                   std::function<QCoro::Task<ApiResponse>(ApiRequest)> resend)
{
    if (!qualifies(error) || alreadyRetried(error.request()))
        throw error;

    ApiRequest again = error.request();
    again.extra.insert(QLatin1String(retriedKey), true);
    std::optional<ApiResponse> answer;
    try {
        answer = co_await resend(std::move(again));
    } catch (...) {
    }
    if (!answer)
        throw error;  // the first error, not the second
    co_return std::move(*answer);
}

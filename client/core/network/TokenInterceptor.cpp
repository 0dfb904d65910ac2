#include "core/network/TokenInterceptor.h"

#include "core/utils/StorageUtils.h"

void TokenInterceptor::onRequest(ApiRequest &request)
{
    // A missing or unreadable token never stops a request: the service decides.
    std::optional<QString> token;
    try {
        token = StorageUtils::getToken();
    } catch (const std::exception &) {
    }
    // A resent request must not keep a token cleared since its first attempt.
    request.headers.remove("Authorization");
    if (token && !token->isEmpty())
        request.headers.insert("Authorization", "Bearer " + token->toUtf8());
    request.headers.insert("Content-Type", "application/json;charset=UTF-8");
}

/*
 * Wraps StorageUtils' token calls so that any exception they raise, including one raised before
 * init, reaches the auth layer as a StorageFailure with its own message.
 */
#include "data/datasources/local/AuthLocalDatasource.h"

#include "core/error/Failure.h"
#include "core/utils/StorageUtils.h"

std::optional<QString> AuthLocalDatasource::getToken() const
{
    try {
        return StorageUtils::getToken();
    } catch (...) {
        throw StorageFailure(QStringLiteral("Token获取失败"));
    }
}

bool AuthLocalDatasource::hasToken() const
{
    const auto token = getToken();
    return token && !token->isEmpty();
}

void AuthLocalDatasource::clearToken() const
{
    try {
        StorageUtils::clearToken();
    } catch (...) {
        throw StorageFailure(QStringLiteral("Token清除失败"));
    }
}

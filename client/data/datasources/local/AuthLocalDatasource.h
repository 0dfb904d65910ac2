#pragma once

#include <QString>

#include <optional>

// The auth layer's failure-typed view of the stored token. Raises StorageFailure.
class AuthLocalDatasource
{
public:
    std::optional<QString> getToken() const;  // "Token获取失败"
    bool hasToken() const;                    // a stored, non-empty token
    void clearToken() const;                  // "Token清除失败"
};

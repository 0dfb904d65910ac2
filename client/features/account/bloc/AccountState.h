#pragma once

#include "core/error/Failure.h"
#include "domain/entities/Account.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <variant>

struct AccountInitial
{
    bool operator==(const AccountInitial &) const = default;
};

struct AccountLoading
{
    bool operator==(const AccountLoading &) const = default;
};

struct AccountListSuccess
{
    QList<Account> accounts;
    bool operator==(const AccountListSuccess &) const = default;
};

// account: the affected account; absent after a delete or a status change that answered no account.
struct AccountOperationSuccess
{
    QString message;
    std::optional<Account> account;
    bool operator==(const AccountOperationSuccess &) const = default;
};

// Rate per ten thousand by fee tier key.
struct AccountFeeComparisonSuccess
{
    QMap<QString, double> rates;
    bool operator==(const AccountFeeComparisonSuccess &) const = default;
};

struct AccountFailure
{
    Failure failure;
    bool operator==(const AccountFailure &) const = default;
};

using AccountState = std::variant<AccountInitial, AccountLoading, AccountListSuccess, AccountOperationSuccess,
                                  AccountFeeComparisonSuccess, AccountFailure>;

#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <variant>

// absent status: all accounts; 1: enabled accounts only.
struct AccountGetListEvent
{
    std::optional<int> status;
    bool operator==(const AccountGetListEvent &) const = default;
};

// initialFund in yuan, minCommission in thousandths of a yuan, rates per ten thousand, createTime the decimal text
// of milliseconds since the epoch.
struct AccountCreateEvent
{
    QString accountName;
    QString brokerage;
    double initialFund = 0.0;
    double commissionRate = 0.0;
    double minCommission = 0.0;
    std::optional<QString> remark;
    int accountType = 1;
    std::optional<QString> createTime;
    double stampDutyRate = 0.0;
    bool operator==(const AccountCreateEvent &) const = default;
};

struct AccountEditEvent
{
    qint64 id = 0;
    QString accountName;
    QString brokerage;
    double initialFund = 0.0;
    double commissionRate = 0.0;
    double minCommission = 0.0;
    std::optional<QString> remark;
    int accountType = 1;
    std::optional<QString> createTime;
    double stampDutyRate = 0.0;
    bool operator==(const AccountEditEvent &) const = default;
};

struct AccountDeleteEvent
{
    qint64 id = 0;
    bool operator==(const AccountDeleteEvent &) const = default;
};

// status 1 enables, any other value disables.
struct AccountBatchUpdateStatusEvent
{
    QList<qint64> ids;
    int status = 1;
    bool operator==(const AccountBatchUpdateStatusEvent &) const = default;
};

struct AccountGetFeeComparisonEvent
{
    double tradeAmount = 1000000.0;
    int tradeCount = 100;
    bool operator==(const AccountGetFeeComparisonEvent &) const = default;
};

using AccountEvent = std::variant<AccountGetListEvent, AccountCreateEvent, AccountEditEvent, AccountDeleteEvent,
                                  AccountBatchUpdateStatusEvent, AccountGetFeeComparisonEvent>;

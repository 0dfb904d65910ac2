#pragma once

#include "core/error/Result.h"
#include "domain/entities/Account.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// Accounts as the rest of the client sees them. Every operation completes with a Result and never raises.
class AccountRepository
{
public:
    virtual ~AccountRepository() = default;

    // status 1: enabled accounts only; absent: all accounts. In the order the service sends them.
    virtual QCoro::Task<Result<QList<Account>>> getAccountList(std::optional<int> status) = 0;

    // initialFund in yuan, commissionRate and stampDutyRate per ten thousand, minCommission in thousandths of a
    // yuan, createTime in milliseconds since the epoch.
    virtual QCoro::Task<Result<Account>> createAccount(QString accountName, QString brokerage, double initialFund,
                                                       double commissionRate, double minCommission,
                                                       std::optional<QString> remark, int accountType,
                                                       std::optional<qint64> createTime, double stampDutyRate) = 0;

    virtual QCoro::Task<Result<Account>> editAccount(qint64 id, QString accountName, QString brokerage,
                                                     double initialFund, double commissionRate, double minCommission,
                                                     std::optional<QString> remark, int accountType,
                                                     std::optional<qint64> createTime, double stampDutyRate) = 0;

    virtual QCoro::Task<Result<void>> deleteAccount(qint64 id) = 0;

    // status 1 enables, 0 disables. The accounts the service answers with.
    virtual QCoro::Task<Result<QList<Account>>> batchUpdateStatus(QList<qint64> ids, int status) = 0;

    // Rate per ten thousand by fee tier, for tradeCount trades of tradeAmount yuan.
    virtual QCoro::Task<Result<QMap<QString, double>>> getFeeComparison(double tradeAmount, int tradeCount) = 0;
};

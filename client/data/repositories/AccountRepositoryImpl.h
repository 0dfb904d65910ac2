/*
 * Declares the account repository that reaches the service through an AccountRemoteDatasource held
 * by shared pointer. It either creates its own data source or takes one whose ownership it shares
 * with other holders.
 */
#pragma once

#include "domain/repositories/AccountRepository.h"

#include <QJsonObject>

#include <memory>

class AccountRemoteDatasource;

class AccountRepositoryImpl : public AccountRepository
{
public:
    // Creates a fresh AccountRemoteDatasource of its own.
    AccountRepositoryImpl();
    // Takes shared ownership of the given data source, which is then used by every operation.
    explicit AccountRepositoryImpl(std::shared_ptr<AccountRemoteDatasource> datasource);
    ~AccountRepositoryImpl() override;

    // A nullopt status is passed to the data source unchanged.
    QCoro::Task<Result<QList<Account>>> getAccountList(std::optional<int> status) override;
    QCoro::Task<Result<Account>> createAccount(QString accountName, QString brokerage, double initialFund,
                                               double commissionRate, double minCommission,
                                               std::optional<QString> remark, int accountType,
                                               std::optional<qint64> createTime, double stampDutyRate) override;
    QCoro::Task<Result<Account>> editAccount(qint64 id, QString accountName, QString brokerage, double initialFund,
                                             double commissionRate, double minCommission,
                                             std::optional<QString> remark, int accountType,
                                             std::optional<qint64> createTime, double stampDutyRate) override;
    // Succeeds on any successful envelope, whether or not the reply carries data.
    QCoro::Task<Result<void>> deleteAccount(qint64 id) override;
    QCoro::Task<Result<QList<Account>>> batchUpdateStatus(QList<qint64> ids, int status) override;
    QCoro::Task<Result<QMap<QString, double>>> getFeeComparison(double tradeAmount, int tradeCount) override;

    // Yuan to thousandths of a yuan, to the nearest integer with halves away from zero.
    static qint64 toThousandths(double yuan);

private:
    // The data source is shared with running operations so that it outlives a repository destroyed mid-request.
    std::shared_ptr<AccountRemoteDatasource> m_datasource;
};

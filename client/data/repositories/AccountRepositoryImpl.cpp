#include "data/repositories/AccountRepositoryImpl.h"

#include "core/error/AppException.h"
#include "core/error/ErrorHandler.h"
#include "core/network/TransportError.h"
#include "data/datasources/remote/AccountRemoteDatasource.h"

#include <QJsonArray>

#include <cmath>

namespace {

template<typename T>
Failure envelopeFailure(const BaseResponse<T> &response)
{
    return BusinessFailure(response.msg, response.code);
}

QString describe(const std::exception &error)
{
    if (const auto *app = dynamic_cast<const AppException *>(&error))
        return app->message();
    return QString::fromUtf8(error.what());
}

// The keys the create and edit bodies share after their own: the account type, creation time and stamp duty, so
// that nothing typed on the edit page is lost.
void appendAccountSettings(OrderedJsonObject &body, int accountType, std::optional<qint64> createTime,
                           double stampDutyRate)
{
    body.insert(QStringLiteral("accountType"), accountType);
    if (createTime)
        body.insert(QStringLiteral("createTime"), *createTime);
    body.insert(QStringLiteral("stampDutyRate"), stampDutyRate);
}

QList<Account> toEntities(const QList<AccountModel> &models)
{
    QList<Account> accounts;
    accounts.reserve(models.size());
    for (const AccountModel &model : models)
        accounts.append(model.toEntity());
    return accounts;
}

} // namespace

AccountRepositoryImpl::AccountRepositoryImpl() : AccountRepositoryImpl(std::make_shared<AccountRemoteDatasource>()) {}

AccountRepositoryImpl::AccountRepositoryImpl(std::shared_ptr<AccountRemoteDatasource> datasource)
    : m_datasource(std::move(datasource))
{
}

AccountRepositoryImpl::~AccountRepositoryImpl() = default;

qint64 AccountRepositoryImpl::toThousandths(double yuan)
{
    // std::round rounds halves away from zero.
    return qint64(std::round(yuan * 1000.0));
}

QCoro::Task<Result<QList<Account>>> AccountRepositoryImpl::getAccountList(std::optional<int> status)
{
    auto datasource = m_datasource;
    try {
        const auto response = co_await datasource->getAccountList(status);
        if (response.isSuccess() && response.data)
            co_return toEntities(*response.data);
        co_return envelopeFailure(response);
    } catch (const TransportError &error) {
        co_return ErrorHandler::handleTransportError(error);
    } catch (const std::exception &error) {
        co_return ServerFailure(describe(error));
    }
}

QCoro::Task<Result<Account>> AccountRepositoryImpl::createAccount(QString accountName, QString brokerage,
                                                                  double initialFund, double commissionRate,
                                                                  double minCommission, std::optional<QString> remark,
                                                                  int accountType, std::optional<qint64> createTime,
                                                                  double stampDutyRate)
{
    auto datasource = m_datasource;
    OrderedJsonObject body;
    body.insert(QStringLiteral("accountName"), accountName);
    body.insert(QStringLiteral("initialFund"), toThousandths(initialFund));
    body.insert(QStringLiteral("brokerage"), brokerage);
    body.insert(QStringLiteral("commissionRate"), commissionRate);
    body.insert(QStringLiteral("minCommission"), minCommission);
    body.insert(QStringLiteral("status"), 1);
    if (remark)
        body.insert(QStringLiteral("remark"), *remark);
    appendAccountSettings(body, accountType, createTime, stampDutyRate);
    try {
        const auto response = co_await datasource->createAccount(body);
        if (response.isSuccess() && response.data)
            co_return response.data->toEntity();
        co_return envelopeFailure(response);
    } catch (const TransportError &error) {
        co_return ErrorHandler::handleTransportError(error);
    } catch (const std::exception &error) {
        co_return BusinessFailure(describe(error));
    }
}

QCoro::Task<Result<Account>> AccountRepositoryImpl::editAccount(qint64 id, QString accountName, QString brokerage,
                                                                double initialFund, double commissionRate,
                                                                double minCommission, std::optional<QString> remark,
                                                                int accountType, std::optional<qint64> createTime,
                                                                double stampDutyRate)
{
    auto datasource = m_datasource;
    OrderedJsonObject body;
    body.insert(QStringLiteral("accountName"), accountName);
    body.insert(QStringLiteral("brokerage"), brokerage);
    body.insert(QStringLiteral("initialFund"), toThousandths(initialFund));
    body.insert(QStringLiteral("commissionRate"), commissionRate);
    body.insert(QStringLiteral("minCommission"), minCommission);
    if (remark)
        body.insert(QStringLiteral("remark"), *remark);
    appendAccountSettings(body, accountType, createTime, stampDutyRate);
    try {
        const auto response = co_await datasource->editAccount(id, body);
        if (response.isSuccess() && response.data)
            co_return response.data->toEntity();
        co_return envelopeFailure(response);
    } catch (const TransportError &error) {
        co_return ErrorHandler::handleTransportError(error);
    } catch (const std::exception &error) {
        co_return BusinessFailure(describe(error));
    }
}

QCoro::Task<Result<void>> AccountRepositoryImpl::deleteAccount(qint64 id)
{
    auto datasource = m_datasource;
    try {
        const auto response = co_await datasource->deleteAccount(id);
        if (response.isSuccess())
            co_return Result<void>::ok();
        co_return envelopeFailure(response);
    } catch (const TransportError &error) {
        co_return ErrorHandler::handleTransportError(error);
    } catch (const std::exception &error) {
        co_return BusinessFailure(describe(error));
    }
}

QCoro::Task<Result<QList<Account>>> AccountRepositoryImpl::batchUpdateStatus(QList<qint64> ids, int status)
{
    auto datasource = m_datasource;
    QJsonArray idArray;
    for (qint64 id : ids)
        idArray.append(id);
    OrderedJsonObject body;
    body.insert(QStringLiteral("ids"), idArray);
    body.insert(QStringLiteral("status"), status);
    try {
        const auto response = co_await datasource->batchUpdateStatus(body);
        if (response.isSuccess() && response.data)
            co_return toEntities(*response.data);
        co_return envelopeFailure(response);
    } catch (const TransportError &error) {
        co_return ErrorHandler::handleTransportError(error);
    } catch (const std::exception &error) {
        co_return BusinessFailure(describe(error));
    }
}

QCoro::Task<Result<QMap<QString, double>>> AccountRepositoryImpl::getFeeComparison(double tradeAmount, int tradeCount)
{
    auto datasource = m_datasource;
    try {
        const auto response = co_await datasource->getFeeComparison(tradeAmount, tradeCount);
        if (response.isSuccess() && response.data)
            co_return response.data->rates;
        co_return envelopeFailure(response);
    } catch (const TransportError &error) {
        co_return ErrorHandler::handleTransportError(error);
    } catch (const std::exception &error) {
        co_return BusinessFailure(describe(error));
    }
}

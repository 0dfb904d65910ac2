/*
 * Implements the account repository over the remote data source. Each operation builds its
 * request, awaits the data source through one shared helper and converts the reply into a Result
 * of domain values. Amounts given in yuan are sent as integer thousandths, while the rates and the
 * minimum commission go as plain doubles. A refused or data-less envelope, a transport error and
 * any other thrown error each become a Failure. Every operation copies the shared data-source
 * pointer into its own coroutine frame before it first suspends.
 */
#include "data/repositories/AccountRepositoryImpl.h"

#include "core/error/AppException.h"
#include "core/error/ErrorHandler.h"
#include "core/network/TransportError.h"
#include "data/datasources/remote/AccountRemoteDatasource.h"

#include <QJsonArray>

#include <cmath>
#include <type_traits>

namespace {

// Keeps both the service's message and its code, so callers can tell one refusal from another.
template<typename T>
Failure envelopeFailure(const BaseResponse<T> &response)
{
    return BusinessFailure(response.msg, response.code);
}

// An AppException supplies its own message; anything else falls back to what(), read as UTF-8.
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
    // accountType and stampDutyRate are always sent, and createTime only when given, as the raw
    // integer the caller passed.
    body.insert(QStringLiteral("accountType"), accountType);
    if (createTime)
        body.insert(QStringLiteral("createTime"), *createTime);
    body.insert(QStringLiteral("stampDutyRate"), stampDutyRate);
}

// One mapping for every remote operation: the envelope's failure when the service refused, the transport's own,
// or any other error (an answer that could not be read) as the failure `otherError` makes of its text.
template<typename T, typename Call, typename Convert>
QCoro::Task<Result<T>> remote(Call call, Convert convert, Failure (*otherError)(const QString &))
{
    try {
        const auto response = co_await call();
        // For void operations success alone is enough and the reply's data is never looked at,
        // which is why deleteAccount can pass nullptr as the converter.
        if constexpr (std::is_void_v<T>) {
            if (response.isSuccess())
                co_return Result<void>::ok();
        } else {
            // A success that carries no data is not taken as success; it falls through to the
            // envelope failure with the service's message and code.
            if (response.isSuccess() && response.data)
                co_return convert(*response.data);
        }
        co_return envelopeFailure(response);
    } catch (const TransportError &error) {
        // Listed before the std::exception clause so that a transport error never reaches the
        // generic mapping below.
        co_return ErrorHandler::handleTransportError(error);
    } catch (const std::exception &error) {
        // Format errors from reading the reply end up here. getAccountList turns them into a
        // ServerFailure and every other operation into a BusinessFailure without a code.
        co_return otherError(describe(error));
    }
}

Failure businessFailure(const QString &text)
{
    return BusinessFailure(text);
}

Failure serverFailure(const QString &text)
{
    return ServerFailure(text);
}

// Converts in list order, and an empty list gives an empty result.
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

// For example, 12.3456 yuan becomes 12345.6 and then 12346.
qint64 AccountRepositoryImpl::toThousandths(double yuan)
{
    // std::round rounds halves away from zero.
    return qint64(std::round(yuan * 1000.0));
}

QCoro::Task<Result<QList<Account>>> AccountRepositoryImpl::getAccountList(std::optional<int> status)
{
    // Because this copy lives in the coroutine frame, the data source survives until the request
    // ends even if the repository is destroyed meanwhile. The lambda's by-reference captures stay
    // valid because this frame stays suspended on remote until remote returns.
    auto datasource = m_datasource;
    co_return co_await remote<QList<Account>>([&] { return datasource->getAccountList(status); }, toEntities,
                                              serverFailure);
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
    // initialFund goes as integer thousandths of a yuan, while commissionRate and minCommission
    // are sent unconverted.
    body.insert(QStringLiteral("initialFund"), toThousandths(initialFund));
    body.insert(QStringLiteral("brokerage"), brokerage);
    body.insert(QStringLiteral("commissionRate"), commissionRate);
    body.insert(QStringLiteral("minCommission"), minCommission);
    // New accounts are always created with status 1; editAccount sends no status key at all.
    body.insert(QStringLiteral("status"), 1);
    // Without a remark the key is left out, but an empty string is still sent.
    if (remark)
        body.insert(QStringLiteral("remark"), *remark);
    appendAccountSettings(body, accountType, createTime, stampDutyRate);
    co_return co_await remote<Account>([&] { return datasource->createAccount(body); },
                                       [](const AccountModel &model) { return model.toEntity(); }, businessFailure);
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
    // The same keys as creation except status, though here brokerage is inserted before
    // initialFund.
    body.insert(QStringLiteral("brokerage"), brokerage);
    body.insert(QStringLiteral("initialFund"), toThousandths(initialFund));
    body.insert(QStringLiteral("commissionRate"), commissionRate);
    body.insert(QStringLiteral("minCommission"), minCommission);
    if (remark)
        body.insert(QStringLiteral("remark"), *remark);
    appendAccountSettings(body, accountType, createTime, stampDutyRate);
    co_return co_await remote<Account>([&] { return datasource->editAccount(id, body); },
                                       [](const AccountModel &model) { return model.toEntity(); }, businessFailure);
}

QCoro::Task<Result<void>> AccountRepositoryImpl::deleteAccount(qint64 id)
{
    auto datasource = m_datasource;
    co_return co_await remote<void>([&] { return datasource->deleteAccount(id); }, nullptr, businessFailure);
}

QCoro::Task<Result<QList<Account>>> AccountRepositoryImpl::batchUpdateStatus(QList<qint64> ids, int status)
{
    auto datasource = m_datasource;
    // Ids keep the caller's order; an empty list still sends an empty array together with the
    // status.
    QJsonArray idArray;
    for (qint64 id : ids)
        idArray.append(id);
    OrderedJsonObject body;
    body.insert(QStringLiteral("ids"), idArray);
    body.insert(QStringLiteral("status"), status);
    co_return co_await remote<QList<Account>>([&] { return datasource->batchUpdateStatus(body); }, toEntities,
                                              businessFailure);
}

QCoro::Task<Result<QMap<QString, double>>> AccountRepositoryImpl::getFeeComparison(double tradeAmount, int tradeCount)
{
    auto datasource = m_datasource;
    // Only the rates map of the fee comparison reaches the caller.
    co_return co_await remote<QMap<QString, double>>(
        [&] { return datasource->getFeeComparison(tradeAmount, tradeCount); },
        [](const auto &comparison) { return comparison.rates; }, businessFailure);
}

/*
 * Sends each account request through the ApiClient singleton and hands the answer to
 * BaseResponse::fromResponse with that endpoint's parser. List answers go to parseAccountList; the
 * others go to the fromJson of their model or result. Create, edit and delete share the
 * "/account/edit" path and differ in method (POST, PUT, DELETE) and in the id carried as a query
 * value. The fee comparison is a POST whose two figures travel in the query, the amount written by
 * numberText.
 */
#include "data/datasources/remote/AccountRemoteDatasource.h"

#include "core/network/ApiClient.h"

#include <QJsonArray>
#include <QLocale>

#include <cmath>

// The reference is taken once, so every datasource talks through the same client.
AccountRemoteDatasource::AccountRemoteDatasource() : m_client(ApiClient::instance()) {}

QList<AccountModel> AccountRemoteDatasource::parseAccountList(const QJsonValue &data)
{
    QList<AccountModel> accounts;
    if (!data.isArray())
        return accounts;
    const QJsonArray array = data.toArray();
    accounts.reserve(array.size());
    // The list keeps the order of the array, and each element is handed to AccountModel::fromJson
    // as it stands.
    for (const QJsonValue &item : array)
        accounts.append(AccountModel::fromJson(item));
    return accounts;
}

QString AccountRemoteDatasource::numberText(double value)
{
    // 1000000.0 passes all three tests and becomes "1000000" plus ".0". 0.5 fails the trunc test
    // and becomes "0.5". 1e21 and non-finite values take the 'g' route, for example "1e+21".
    if (std::isfinite(value) && std::trunc(value) == value && std::abs(value) < 1e21)
        return QString::number(value, 'f', 0) + QStringLiteral(".0");
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QCoro::Task<BaseResponse<QList<AccountModel>>> AccountRemoteDatasource::getAccountList(std::optional<int> status)
{
    QueryParams query;
    // The status entry is always appended, holding no value when status is absent.
    query.append({QString::fromLatin1("status"), status ? std::optional<QString>(QString::number(*status)) : std::nullopt});
    const ApiResponse response = co_await m_client.get(QString::fromLatin1("/account/list"), query);
    co_return BaseResponse<QList<AccountModel>>::fromResponse(response, &parseAccountList);
}

QCoro::Task<BaseResponse<AccountModel>> AccountRemoteDatasource::createAccount(OrderedJsonObject body)
{
    const ApiResponse response = co_await m_client.post(QString::fromLatin1("/account/edit"), std::move(body));
    co_return BaseResponse<AccountModel>::fromResponse(response, &AccountModel::fromJson);
}

QCoro::Task<BaseResponse<AccountModel>> AccountRemoteDatasource::editAccount(qint64 id, OrderedJsonObject body)
{
    ApiRequest request;
    request.method = "PUT";
    request.path = QString::fromLatin1("/account/edit");
    request.query.append({QString::fromLatin1("id"), QString::number(id)});
    request.body = std::move(body);
    const ApiResponse response = co_await m_client.request(std::move(request));
    co_return BaseResponse<AccountModel>::fromResponse(response, &AccountModel::fromJson);
}

QCoro::Task<BaseResponse<EmptyResponse>> AccountRemoteDatasource::deleteAccount(qint64 id)
{
    QueryParams query;
    query.append({QString::fromLatin1("id"), QString::number(id)});
    const ApiResponse response = co_await m_client.del(QString::fromLatin1("/account/edit"), query);
    co_return BaseResponse<EmptyResponse>::fromResponse(response, &EmptyResponse::fromJson);
}

QCoro::Task<BaseResponse<QList<AccountModel>>> AccountRemoteDatasource::batchUpdateStatus(OrderedJsonObject body)
{
    const ApiResponse response =
        co_await m_client.post(QString::fromLatin1("/api-account/batch/update-status"), std::move(body));
    co_return BaseResponse<QList<AccountModel>>::fromResponse(response, &parseAccountList);
}

QCoro::Task<BaseResponse<FeeComparisonResult>> AccountRemoteDatasource::getFeeComparison(double tradeAmount,
                                                                                          int tradeCount)
{
    ApiRequest request;
    request.method = "POST";
    request.path = QString::fromLatin1("/api-account/fee-comparison");
    // Neither figure goes in a body; the request carries only these query values.
    request.query.append({QString::fromLatin1("tradeAmount"), numberText(tradeAmount)});
    request.query.append({QString::fromLatin1("tradeCount"), QString::number(tradeCount)});
    const ApiResponse response = co_await m_client.request(std::move(request));
    co_return BaseResponse<FeeComparisonResult>::fromResponse(response, &FeeComparisonResult::fromJson);
}

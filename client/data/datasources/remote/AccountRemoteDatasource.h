#pragma once

#include "core/network/BaseResponse.h"
#include "core/network/OrderedJsonObject.h"
#include "data/models/AccountModel.h"
#include "domain/entities/FeeComparisonResult.h"

#include <QCoroTask>
#include <QList>

#include <optional>

class ApiClient;

// The account endpoints of the service, one request each through the shared client. Bodies go out with their keys in
// the order the repository built them. Raises TransportError for
// transport failures and FormatException for answers it cannot read; the repository turns both into Failures.
class AccountRemoteDatasource
{
public:
    // Uses the shared client, created on first use.
    AccountRemoteDatasource();

    QCoro::Task<BaseResponse<QList<AccountModel>>> getAccountList(std::optional<int> status);
    QCoro::Task<BaseResponse<AccountModel>> createAccount(OrderedJsonObject body);
    QCoro::Task<BaseResponse<AccountModel>> editAccount(qint64 id, OrderedJsonObject body);
    QCoro::Task<BaseResponse<EmptyResponse>> deleteAccount(qint64 id);
    QCoro::Task<BaseResponse<QList<AccountModel>>> batchUpdateStatus(OrderedJsonObject body);
    QCoro::Task<BaseResponse<FeeComparisonResult>> getFeeComparison(double tradeAmount, int tradeCount);

    // A JSON array of accounts; anything else reads as no accounts.
    static QList<AccountModel> parseAccountList(const QJsonValue &data);
    // A double as a query value in its plain text form: 1000000.0 keeps its ".0", 0.5 stays 0.5.
    static QString numberText(double value);

private:
    ApiClient &m_client;
};

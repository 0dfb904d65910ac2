#pragma once

#include "domain/entities/Account.h"

#include <QJsonValue>
#include <QString>

#include <optional>

// One account as the service sends it. Reading is strict: a missing id or name, or a present value of the wrong JSON
// type, raises FormatException so that the whole answer fails rather than showing a half-read account.
struct AccountModel
{
    qint64 id = 0;
    QString accountName;
    std::optional<QString> brokerage;
    double initialFund = 0.0;
    double currentFund = 0.0;
    double currentMarketValue = 0.0;
    double totalAsset = 0.0;
    double commissionRate = 0.0;
    double minCommission = 0.0;
    int status = 1;
    std::optional<QString> createTime;
    std::optional<QString> remark;
    int accountType = 1;
    double stampDutyRate = 0.0;

    static AccountModel fromJson(const QJsonValue &json);
    Account toEntity() const;

    // Milliseconds since the epoch (fraction dropped) as local "yyyy-MM-dd HH:mm:ss"; raises when out of range.
    static QString _parseCreateTime(const QJsonValue &value);

    bool operator==(const AccountModel &) const = default;
};

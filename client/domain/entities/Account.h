#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

// One brokerage account. Amounts keep the units the service uses: initialFund and minCommission in thousandths of a
// yuan, the computed values (currentFund, currentMarketValue, totalAsset) in yuan, rates per ten thousand.
struct Account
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
    std::optional<QString> createTime; // local "yyyy-MM-dd HH:mm:ss"
    std::optional<QString> remark;
    int accountType = 1;
    double stampDutyRate = 0.0;

    bool isEnabled() const { return status == 1; }

    // "沪深京A股" for 1, "沪深京B股" for 2, empty otherwise.
    static QString accountTypeName(int accountType);

    bool operator==(const Account &) const = default;
};

Q_DECLARE_METATYPE(Account)

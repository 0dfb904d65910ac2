/*
 * Turns one account object from the service into an AccountModel, checking the JSON kind of each
 * field, and maps the model to the domain Account. The required id and accountName raise
 * FormatException when absent. Optional text stays nullopt, missing amounts and rates become 0.0,
 * and a missing status or accountType becomes 1. Null counts as absent everywhere. createTime, a
 * count of milliseconds, becomes a local date-time string.
 */
#include "data/models/AccountModel.h"

#include "core/error/AppException.h"

#include <QDateTime>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace {

// The span of instants dates are defined on: ±100,000,000 days around 1970.
constexpr double kMaxMilliseconds = 8.64e15;

[[noreturn]] void fail(const QString &key, const char *expected)
{
    throw FormatException(QStringLiteral("账户数据格式错误：%1 应为%2").arg(key, QString::fromUtf8(expected)));
}

bool isAbsent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// Accepts only a JSON number with no fraction inside [-2^63, 2^63), so 3.5 and 1e19 both fail.
// toInteger is tried first; when it returns the int64 minimum, which is the sentinel passed as its
// default, the double that has already been checked is cast instead, and that also gives -2^63 for
// that very value.
qint64 readInteger(const QJsonValue &value, const QString &key)
{
    if (!value.isDouble())
        fail(key, "整数");
    const double number = value.toDouble();
    // ±2^63 itself is not representable; anything with a fraction is not an integer.
    if (!std::isfinite(number) || std::trunc(number) != number || number >= 9.2233720368547758e18
        || number < -9.2233720368547758e18)
        fail(key, "整数");
    const qint64 exact = value.toInteger(std::numeric_limits<qint64>::min());
    return exact != std::numeric_limits<qint64>::min() ? exact : qint64(number);
}

// A missing or null amount reads as 0.0, but a present string such as "12.5" fails rather than
// being parsed.
double readNumber(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (isAbsent(value))
        return 0.0;
    if (!value.isDouble())
        fail(key, "数值");
    return value.toDouble();
}

std::optional<QString> readText(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (isAbsent(value))
        return std::nullopt;
    if (!value.isString())
        fail(key, "文本");
    return value.toString();
}

// The fallback applies only when the value is absent; a present value must pass readInteger and
// then fit in int, so 3000000000 fails.
int readSmallInteger(const QJsonObject &object, const QString &key, int fallback)
{
    const QJsonValue value = object.value(key);
    if (isAbsent(value))
        return fallback;
    const qint64 number = readInteger(value, key);
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        fail(key, "整数");
    return int(number);
}

} // namespace

QString AccountModel::_parseCreateTime(const QJsonValue &value)
{
    if (!value.isDouble())
        fail(QStringLiteral("createTime"), "数值");
    // The fraction is dropped before the range check, so 1.9 and 1 give the same time.
    const double number = std::trunc(value.toDouble());
    if (!std::isfinite(number) || std::abs(number) > kMaxMilliseconds)
        throw FormatException(QStringLiteral("账户数据格式错误：createTime 超出可表示的时间范围"));
    // Converted in the machine's local time zone, so the same number gives different text on
    // machines in different zones; a result that Qt reports as invalid is also rejected as out of
    // range.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(qint64(number), Qt::LocalTime);
    if (!local.isValid())
        throw FormatException(QStringLiteral("账户数据格式错误：createTime 超出可表示的时间范围"));
    return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

AccountModel AccountModel::fromJson(const QJsonValue &json)
{
    if (!json.isObject())
        throw FormatException(QStringLiteral("账户数据格式错误：账户不是JSON对象"));
    const QJsonObject object = json.toObject();

    AccountModel model;
    // Absence is checked separately so that a missing id gets its own message; an id that is
    // present still goes through readInteger.
    const QJsonValue id = object.value(QLatin1String("id"));
    if (isAbsent(id))
        throw FormatException(QStringLiteral("账户数据格式错误：缺少 id"));
    model.id = readInteger(id, QStringLiteral("id"));

    const QJsonValue name = object.value(QLatin1String("accountName"));
    if (isAbsent(name))
        throw FormatException(QStringLiteral("账户数据格式错误：缺少 accountName"));
    if (!name.isString())
        fail(QStringLiteral("accountName"), "文本");
    model.accountName = name.toString();

    model.brokerage = readText(object, QStringLiteral("brokerage"));
    model.initialFund = readNumber(object, QStringLiteral("initialFund"));
    model.currentFund = readNumber(object, QStringLiteral("currentFund"));
    model.currentMarketValue = readNumber(object, QStringLiteral("currentMarketValue"));
    model.totalAsset = readNumber(object, QStringLiteral("totalAsset"));
    model.commissionRate = readNumber(object, QStringLiteral("commissionRate"));
    model.minCommission = readNumber(object, QStringLiteral("minCommission"));
    model.status = readSmallInteger(object, QStringLiteral("status"), 1);
    const QJsonValue createTime = object.value(QLatin1String("createTime"));
    // Left as nullopt when missing or null, rather than defaulting to some time.
    if (!isAbsent(createTime))
        model.createTime = _parseCreateTime(createTime);
    model.remark = readText(object, QStringLiteral("remark"));
    model.accountType = readSmallInteger(object, QStringLiteral("accountType"), 1);
    model.stampDutyRate = readNumber(object, QStringLiteral("stampDutyRate"));
    return model;
}

Account AccountModel::toEntity() const
{
    // Aggregate initialisation assigns fields by position, so this list must follow the member
    // order of Account; a reordering there would silently swap values of the same type, such as
    // the rates.
    return Account{id,         accountName,  brokerage,  initialFund, currentFund,
                   currentMarketValue, totalAsset, commissionRate, minCommission, status,
                   createTime, remark,       accountType, stampDutyRate};
}

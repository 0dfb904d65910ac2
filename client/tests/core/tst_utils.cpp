#include "core/utils/DateUtils.h"
#include "core/utils/TokenPayload.h"
#include "shared/mixins/FormValidationMixin.h"

#include <QJsonDocument>
#include <QTest>

Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(TokenPayload::Error)

namespace {
QString base64Url(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}
}  // namespace

class UtilsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void formChecks_data();
    void formChecks();
    void formatUnixTimestamp_data();
    void formatUnixTimestamp();
    void tokenPayload_data();
    void tokenPayload();
    void payloadPaddingAndAlphabet();
};

void UtilsTest::formChecks_data()
{
    QTest::addColumn<QString>("check");
    QTest::addColumn<std::optional<QString>>("text");
    QTest::addColumn<std::optional<QString>>("error");

    const std::optional<QString> ok;
    auto msg = [](const char *text) { return std::optional<QString>(QString::fromUtf8(text)); };
    const auto absent = std::optional<QString>();

    QTest::newRow("required absent") << "required" << absent << msg("请输入名称");
    QTest::newRow("required blank") << "required" << msg(" \t ") << msg("请输入名称");
    QTest::newRow("required text") << "required" << msg(" x ") << ok;
    QTest::newRow("required not numeric") << "required" << msg("abc") << ok;

    QTest::newRow("amount spaced") << "amount" << msg(" 12.5 ") << ok;
    QTest::newRow("amount zero") << "amount" << msg("0") << msg("请输入大于0的有效金额");
    QTest::newRow("amount negative") << "amount" << msg("-3") << msg("请输入大于0的有效金额");
    QTest::newRow("amount empty") << "amount" << msg("") << msg("请输入金额");
    QTest::newRow("amount absent") << "amount" << absent << msg("请输入金额");
    QTest::newRow("amount blank") << "amount" << msg("   ") << msg("请输入金额");
    QTest::newRow("amount abc") << "amount" << msg("abc") << msg("请输入大于0的有效金额");
    QTest::newRow("amount NaN") << "amount" << msg("NaN") << msg("请输入大于0的有效金额");
    QTest::newRow("amount Infinity") << "amount" << msg("Infinity") << msg("请输入大于0的有效金额");
    QTest::newRow("amount overflow") << "amount" << msg("1e400") << msg("请输入大于0的有效金额");
    QTest::newRow("amount exponent") << "amount" << msg("1.5e3") << ok;
    QTest::newRow("amount leading dot") << "amount" << msg(".5") << ok;
    QTest::newRow("amount comma") << "amount" << msg("1,000") << msg("请输入大于0的有效金额");
    QTest::newRow("amount hex") << "amount" << msg("0x10") << msg("请输入大于0的有效金额");

    QTest::newRow("positive ok") << "positive" << msg("+3") << ok;
    QTest::newRow("positive zero") << "positive" << msg("0.0") << msg("请输入大于0的有效数值");
    QTest::newRow("positive empty") << "positive" << msg("") << msg("请输入数值");

    QTest::newRow("non-negative zero") << "nonNegative" << msg("0") << ok;
    QTest::newRow("non-negative -0.01") << "nonNegative" << msg("-0.01") << msg("请输入大于等于0的有效数值");
    QTest::newRow("non-negative blank") << "nonNegative" << msg(" ") << msg("请输入数值");
    QTest::newRow("non-negative text") << "nonNegative" << msg("1a") << msg("请输入大于等于0的有效数值");
}

void UtilsTest::formChecks()
{
    QFETCH(QString, check);
    QFETCH(std::optional<QString>, text);
    QFETCH(std::optional<QString>, error);

    std::optional<QString> actual;
    if (check == QLatin1String("required"))
        actual = FormValidationMixin::validateRequired(text, QStringLiteral("请输入名称"));
    else if (check == QLatin1String("amount"))
        actual = FormValidationMixin::validateAmount(text);
    else if (check == QLatin1String("positive"))
        actual = FormValidationMixin::validatePositiveNumber(text);
    else
        actual = FormValidationMixin::validateNonNegativeNumber(text);
    QCOMPARE(actual, error);
}

void UtilsTest::formatUnixTimestamp_data()
{
    QTest::addColumn<qint64>("milliseconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("epoch") << qint64(0) << "1970-01-01 08:00:00";
    QTest::newRow("a trade") << qint64(1700000000123) << "2023-11-15 06:13:20";
    QTest::newRow("before 1970") << qint64(-1000) << "1970-01-01 07:59:59";
    QTest::newRow("just beyond range") << qint64(8640000000000001) << "无效时间";
    QTest::newRow("far below range") << qint64(-8640000000000001) << "无效时间";
    QTest::newRow("max int") << std::numeric_limits<qint64>::max() << "无效时间";
}

void UtilsTest::formatUnixTimestamp()
{
    QFETCH(qint64, milliseconds);
    QFETCH(QString, text);
    QCOMPARE(DateUtils::formatUnixTimestamp(milliseconds), text);
}

void UtilsTest::tokenPayload_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<TokenPayload::Error>("error");

    const QString object = base64Url(R"({"sub":"13800000000","exp":1700000000,"name":"张三"})");
    QTest::newRow("object") << "h." + object + ".s" << TokenPayload::Error::None;
    QTest::newRow("empty") << QString() << TokenPayload::Error::Empty;
    QTest::newRow("two parts") << "h." + object << TokenPayload::Error::NotThreeParts;
    QTest::newRow("four parts") << "h." + object + ".s.x" << TokenPayload::Error::NotThreeParts;
    QTest::newRow("bad base64") << QStringLiteral("h.ab$d.s") << TokenPayload::Error::Base64;
    QTest::newRow("length 4n+1") << QStringLiteral("h.abcde.s") << TokenPayload::Error::Base64;
    QTest::newRow("non-ascii") << QStringLiteral("h.宽字.s") << TokenPayload::Error::Base64;
    QTest::newRow("bad utf-8") << "h." + base64Url("{\"a\":\"\xff\xfe\"}") + ".s" << TokenPayload::Error::Utf8;
    QTest::newRow("not json") << "h." + base64Url("{exp:") + ".s" << TokenPayload::Error::Json;
    QTest::newRow("array") << "h." + base64Url("[1,2]") + ".s" << TokenPayload::Error::NotObject;
}

void UtilsTest::tokenPayload()
{
    QFETCH(QString, token);
    QFETCH(TokenPayload::Error, error);
    const TokenPayload::Outcome outcome = TokenPayload::read(token);
    QCOMPARE(outcome.error, error);
    QCOMPARE(outcome.payload.has_value(), error == TokenPayload::Error::None);
    if (outcome.payload) {
        QCOMPARE(outcome.payload->value("exp").toInteger(), 1700000000);
        QCOMPARE(outcome.payload->value("name").toString(), QStringLiteral("张三"));
    }
}

void UtilsTest::payloadPaddingAndAlphabet()
{
    // Ten characters get two "=", and the URL alphabet maps back to the standard one.
    QCOMPARE(TokenPayload::toPaddedBase64(QStringLiteral("abcdefgh-_")), QByteArray("abcdefgh+/=="));
    QCOMPARE(TokenPayload::toPaddedBase64(QStringLiteral("abcd")), QByteArray("abcd"));
    // "?>" encodes with "-" and "_" in the URL alphabet: {"k":"?>?"}
    const QByteArray json = R"({"k":"?>?"})";
    const QString part = base64Url(json);
    QVERIFY(part.contains(QLatin1Char('-')) || part.contains(QLatin1Char('_')));
    const auto outcome = TokenPayload::read("h." + part + ".s");
    QVERIFY(outcome.payload);
    QCOMPARE(outcome.payload->value("k").toString(), QStringLiteral("?>?"));
}

QTEST_GUILESS_MAIN(UtilsTest)
#include "tst_utils.moc"

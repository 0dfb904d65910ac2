// The account data layer against the loopback stub: request shapes, amount conversions, the reading rules of the
// account record and how every kind of answer becomes a Result.
#include "core/error/AppException.h"
#include "core/network/ApiConfig.h"
#include "core/network/LogInterceptor.h"
#include "core/utils/StorageUtils.h"
#include "core/utils/TaskUtils.h"
#include "data/models/AccountModel.h"
#include "data/repositories/AccountRepositoryImpl.h"
#include "support/HttpStub.h"
#include "support/ResultTest.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

// Lets an optional expected failure, where empty means success, be a QTest data column.
Q_DECLARE_METATYPE(std::optional<Failure>)

namespace {

// The smallest record the reader accepts: id and accountName.
QJsonObject accountJson(qint64 id, const QString &name)
{
    return QJsonObject{{"id", id}, {"accountName", name}};
}

QJsonObject fullAccountJson()
{
    // A record with every field; listReading expects initialFund 10000000 and minCommission 5000
    // back unchanged, so the reader does not rescale them, and createTime 0 comes back as
    // formatted text.
    return QJsonObject{{"id", 7},
                       {"accountName", QStringLiteral("中信建投-主账户")},
                       {"brokerage", QStringLiteral("中信建投")},
                       {"initialFund", 10000000},
                       {"currentFund", 8000.5},
                       {"currentMarketValue", 2500.25},
                       {"totalAsset", 10500.75},
                       {"commissionRate", 2.5},
                       {"minCommission", 5000},
                       {"status", 0},
                       {"createTime", 0},
                       {"remark", QStringLiteral("主力")},
                       {"accountType", 2},
                       {"stampDutyRate", 5.0}};
}

} // namespace

class AccountDataTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void createBody_data();
    void createBody();
    void editBody();
    void listReading();
    void listAnswers_data();
    void listAnswers();
    void operationAnswers_data();
    void operationAnswers();
    void batchUpdateStatusBody();
    void feeComparison();
    void createTimeRange();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<HttpStub> m_stub;
    std::unique_ptr<AccountRepositoryImpl> m_repository;
};

void AccountDataTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Storage is rooted in the temporary directory, which QTemporaryDir removes with the test
    // object; init() is awaited once for all tests.
    StorageUtils::setRootForTesting(m_dir.path());
    TaskUtils::waitFor(StorageUtils::init());
}

void AccountDataTest::init()
{
    // A fresh loopback stub for each test, so routes and recorded requests never carry over.
    m_stub = std::make_unique<HttpStub>();
    QVERIFY(m_stub->start());
    // Requests from the repository go to this test's stub.
    ApiConfig::setBaseUrlForTesting(m_stub->baseUrl());
    ApiConfig::setTimeoutsForTesting(15s, 15s);
    // Log lines are swallowed while a test runs; cleanup() clears the sink again.
    LogInterceptor::setSink([](const QString &) {});
    // The repository is built after the stub and the configuration are set.
    m_repository = std::make_unique<AccountRepositoryImpl>();
}

void AccountDataTest::cleanup()
{
    LogInterceptor::setSink({});
    // The repository goes before the stub it talks to.
    m_repository.reset();
    m_stub.reset();
}

void AccountDataTest::createBody_data()
{
    QTest::addColumn<double>("initialFund");
    QTest::addColumn<qint64>("sentFund");
    // The amount is sent times 1000 as an integer, rounded half away from zero: 10000.00 gives
    // 10000000.
    QTest::newRow("10000.00 yuan") << 10000.00 << qint64(10000000);
    // 0.0025 times 1000 is 2.5, which rounds to 3; the negative row shows the same rule gives -3,
    // not -2.
    QTest::newRow("half rounds away from zero") << 0.0025 << qint64(3);
    QTest::newRow("below half rounds down") << 0.0004 << qint64(0);
    // 12.3456 times 1000 is 12345.6, sent as 12346.
    QTest::newRow("four decimals") << 12.3456 << qint64(12346);
    QTest::newRow("negative half") << -0.0025 << qint64(-3);
}

void AccountDataTest::createBody()
{
    QFETCH(double, initialFund);
    QFETCH(qint64, sentFund);

    m_stub->route(QStringLiteral("/account/edit"), StubReply::envelope(200, "ok", accountJson(1, "A")));
    // minCommission 5000.4 is passed in and expected on the wire as is, unlike initialFund.
    const auto result = TaskUtils::waitFor(m_repository->createAccount(QStringLiteral("A"), QString(), initialFund, 3.0,
                                                                   5000.4, std::nullopt, 2, 1700000000123LL, 5.0));
    BRINDLOW_VERIFY_OK(result);
    QCOMPARE(result.value().id, qint64(1));

    QCOMPARE(m_stub->requestCount(), 1);
    const RecordedRequest &request = m_stub->requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, QStringLiteral("/account/edit"));
    // Create carries no query; only edit and delete put an id there.
    QVERIFY(request.rawQuery.isEmpty());
    const QJsonObject body = request.json().toObject();
    // keys() is sorted, so this checks which keys exist: there is no remark key because none was
    // given, and status is present on create.
    QCOMPARE(body.keys(), QStringList({"accountName", "accountType", "brokerage", "commissionRate", "createTime",
                                       "initialFund", "minCommission", "stampDutyRate", "status"}));
    QCOMPARE(body.value("initialFund").toInteger(-1), sentFund);
    // Sent as an integer, not as a number with a fraction.
    QVERIFY(!request.body.contains("initialFund\":" + QByteArray::number(sentFund) + "."));
    QCOMPARE(body.value("accountName").toString(), QStringLiteral("A"));
    // The fallback "missing" would show if the key were absent, so this proves it is present with
    // empty text.
    QCOMPARE(body.value("brokerage").toString(QStringLiteral("missing")), QString());
    QCOMPARE(body.value("commissionRate").toDouble(), 3.0);
    QCOMPARE(body.value("minCommission").toDouble(), 5000.4);
    // Status is not a parameter of createAccount, yet 1 is sent.
    QCOMPARE(body.value("status").toInteger(), qint64(1));
    QCOMPARE(body.value("accountType").toInteger(), qint64(2));
    QCOMPARE(body.value("createTime").toInteger(), qint64(1700000000123LL));
    QCOMPARE(body.value("stampDutyRate").toDouble(), 5.0);
    // On the wire: the keys in their fixed order, the three account settings last, no remark when none is given.
    QCOMPARE(request.body, QByteArray(R"({"accountName":"A","initialFund":)") + QByteArray::number(sentFund)
                               + R"(,"brokerage":"","commissionRate":3,"minCommission":5000.4,"status":1,)"
                                 R"("accountType":2,"createTime":1700000000123,"stampDutyRate":5})");
}

void AccountDataTest::editBody()
{
    // The answer's record differs from what was sent, and the result must be the answer's record.
    m_stub->route(QStringLiteral("/account/edit"), StubReply::envelope(200, "ok", fullAccountJson()));
    const auto result = TaskUtils::waitFor(m_repository->editAccount(42, QStringLiteral("B"), QStringLiteral("招商"),
                                                                 12345.678, 2.5, 5000.0, QStringLiteral("备注"), 1,
                                                                 std::nullopt, 1.0));
    BRINDLOW_VERIFY_OK(result);
    QCOMPARE(result.value().accountName, QStringLiteral("中信建投-主账户"));

    const RecordedRequest &request = m_stub->requests().first();
    // Edit uses PUT on the same path as create, with the id in the query.
    QCOMPARE(request.method, QByteArray("PUT"));
    QCOMPARE(request.rawQuery, QByteArray("id=42"));
    const QJsonObject body = request.json().toObject();
    // No status on edit; no creation time when none is given.
    QCOMPARE(body.keys(), QStringList({"accountName", "accountType", "brokerage", "commissionRate", "initialFund",
                                       "minCommission", "remark", "stampDutyRate"}));
    // 12345.678 yuan read back from a 12345678 account goes out unchanged.
    QCOMPARE(body.value("initialFund").toInteger(), qint64(12345678));
    QCOMPARE(body.value("remark").toString(), QStringLiteral("备注"));
    // On the wire the remark sits between minCommission and accountType, and whole rates are
    // written without a fraction: 2.5 stays, while 1.0 becomes 1.
    QCOMPARE(request.body, QByteArray(R"({"accountName":"B","brokerage":"招商","initialFund":12345678,"commissionRate":2.5,)"
                                      R"("minCommission":5000,"remark":"备注","accountType":1,"stampDutyRate":1})"));
}

void AccountDataTest::listReading()
{
    QJsonObject sparse = accountJson(3, QStringLiteral("稀疏"));
    // An explicit null status must read like a missing one.
    sparse.insert("status", QJsonValue::Null);
    m_stub->route(QStringLiteral("/account/list"),
                  StubReply::envelope(200, "ok", QJsonArray{fullAccountJson(), sparse}));
    // Filter 1 goes out as the query status=1.
    const auto result = TaskUtils::waitFor(m_repository->getAccountList(1));
    BRINDLOW_VERIFY_OK(result);
    QCOMPARE(m_stub->requests().first().method, QByteArray("GET"));
    QCOMPARE(m_stub->requests().first().rawQuery, QByteArray("status=1"));

    const QList<Account> &accounts = result.value();
    QCOMPARE(accounts.size(), 2);
    // Fields follow Account's declaration order; createTime 0 is expected as text with seconds.
    const Account expected{7,      QStringLiteral("中信建投-主账户"), QStringLiteral("中信建投"), 10000000, 8000.5, 2500.25,
                           10500.75, 2.5, 5000, 0, QStringLiteral("1970-01-01 08:00:00"), QStringLiteral("主力"), 2,
                           5.0};
    QCOMPARE(accounts.at(0), expected);

    // Absent and null values take their defaults: enabled, type 1, no fund, no texts.
    const Account &defaults = accounts.at(1);
    QCOMPARE(defaults.status, 1);
    QVERIFY(defaults.isEnabled());
    QCOMPARE(defaults.accountType, 1);
    QCOMPARE(defaults.initialFund, 0.0);
    QCOMPARE(defaults.brokerage, std::nullopt);
    QCOMPARE(defaults.createTime, std::nullopt);

    // Without a filter the query carries no status at all.
    TaskUtils::waitFor(m_repository->getAccountList(std::nullopt));
    QCOMPARE(m_stub->requests().last().rawQuery, QByteArray());
}

void AccountDataTest::listAnswers_data()
{
    QTest::addColumn<StubReply>("reply");
    QTest::addColumn<int>("count");
    QTest::addColumn<std::optional<Failure>>("failure");

    // Three records, each with one field of the wrong JSON type, to show the reader checks types
    // instead of converting them.
    QJsonObject wrongName = accountJson(2, "x");
    wrongName.insert("accountName", 12);
    QJsonObject textFund = accountJson(2, "x");
    textFund.insert("initialFund", "100");
    QJsonObject fractionalId = accountJson(2, "x");
    fractionalId.insert("id", 2.5);

    // An object where a list is expected is not an error: the list is empty.
    QTest::newRow("data is an object: empty list")
        << StubReply::envelope(200, "ok", QJsonObject{{"id", 1}}) << 0 << std::optional<Failure>();
    // A non-200 code becomes a BusinessFailure carrying msg and that code.
    QTest::newRow("code 500 without data")
        << StubReply::envelope(500, QStringLiteral("服务繁忙")) << 0
        << std::optional<Failure>(BusinessFailure(QStringLiteral("服务繁忙"), 500));
    // Code 200 alone is not success: without data the call still fails, with msg and code 200.
    QTest::newRow("code 200 with null data")
        << StubReply::envelope(200, QStringLiteral("无数据")) << 0
        << std::optional<Failure>(BusinessFailure(QStringLiteral("无数据"), 200));
    // One bad record fails the whole call, with no partial list; a bad record in a list is a
    // ServerFailure without a code.
    QTest::newRow("one record without id fails the whole list")
        << StubReply::envelope(200, "ok", QJsonArray{accountJson(1, "a"), QJsonObject{{"accountName", "b"}}}) << 0
        << std::optional<Failure>(ServerFailure(QStringLiteral("账户数据格式错误：缺少 id")));
    QTest::newRow("name of the wrong type")
        << StubReply::envelope(200, "ok", QJsonArray{wrongName}) << 0
        << std::optional<Failure>(ServerFailure(QStringLiteral("账户数据格式错误：accountName 应为文本")));
    // A numeric text such as "100" is refused, not converted.
    QTest::newRow("fund as text")
        << StubReply::envelope(200, "ok", QJsonArray{textFund}) << 0
        << std::optional<Failure>(ServerFailure(QStringLiteral("账户数据格式错误：initialFund 应为数值")));
    // An id of 2.5 is refused, so an id must be a whole number in JSON.
    QTest::newRow("id with a fraction")
        << StubReply::envelope(200, "ok", QJsonArray{fractionalId}) << 0
        << std::optional<Failure>(ServerFailure(QStringLiteral("账户数据格式错误：id 应为整数")));
    // The envelope is checked before data: a missing msg fails even with code 200 and a valid
    // empty list.
    QTest::newRow("envelope without msg")
        << StubReply::json(200, QJsonObject{{"code", 200}, {"data", QJsonArray{}}}) << 0
        << std::optional<Failure>(ServerFailure(QStringLiteral("响应格式错误：msg 不是文本")));
}

void AccountDataTest::listAnswers()
{
    QFETCH(StubReply, reply);
    QFETCH(int, count);
    QFETCH(std::optional<Failure>, failure);

    m_stub->route(QStringLiteral("/account/list"), reply);
    const auto result = TaskUtils::waitFor(m_repository->getAccountList(std::nullopt));
    // count is checked only on success; failure rows give it 0 and it goes unused.
    if (failure) {
        BRINDLOW_COMPARE_FAILURE(result, *failure);
    } else {
        BRINDLOW_VERIFY_OK(result);
        QCOMPARE(result.value().size(), count);
    }
}

void AccountDataTest::operationAnswers_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<StubReply>("reply");
    QTest::addColumn<std::optional<Failure>>("failure");

    const auto none = std::optional<Failure>();
    // Create without data fails as the list does, with msg and code.
    QTest::newRow("create: 200 with null data")
        << "create" << StubReply::envelope(200, QStringLiteral("创建失败")) << std::optional<Failure>(
               BusinessFailure(QStringLiteral("创建失败"), 200));
    QTest::newRow("create: service refuses")
        << "create" << StubReply::envelope(400, QStringLiteral("账户名称已存在"))
        << std::optional<Failure>(BusinessFailure(QStringLiteral("账户名称已存在"), 400));
    // The same kind of unreadable record that fails a list with a ServerFailure fails create with
    // a BusinessFailure without a code.
    QTest::newRow("create: unreadable record is a business failure")
        << "create" << StubReply::envelope(200, "ok", QJsonObject{{"id", 1}})
        << std::optional<Failure>(BusinessFailure(QStringLiteral("账户数据格式错误：缺少 accountName")));
    // Delete needs no data: code 200 with null data succeeds.
    QTest::newRow("delete: 200 with null data succeeds") << "delete" << StubReply::envelope(200, "ok") << none;
    QTest::newRow("delete: refused")
        << "delete" << StubReply::envelope(403, QStringLiteral("无权删除"))
        << std::optional<Failure>(BusinessFailure(QStringLiteral("无权删除"), 403));
    // HTTP status 500 is handled before the envelope and gives a fixed message with code 500; the
    // body's own code is not used.
    QTest::newRow("delete: HTTP 500 goes through the transport mapping")
        << "delete" << StubReply::json(500, QJsonObject{{"code", 500}})
        << std::optional<Failure>(ServerFailure(QStringLiteral("服务器返回异常"), 500));
}

void AccountDataTest::operationAnswers()
{
    QFETCH(QString, operation);
    QFETCH(StubReply, reply);
    QFETCH(std::optional<Failure>, failure);

    // Create and delete share this route, so one routing covers both kinds of row.
    m_stub->route(QStringLiteral("/account/edit"), reply);
    std::optional<Failure> seen;
    if (operation == "create") {
        const auto result = TaskUtils::waitFor(
            m_repository->createAccount("A", "", 1.0, 3.0, 5000.0, std::nullopt, 1, std::nullopt, 5.0));
        if (!result)
            seen = result.failure();
    } else {
        const auto result = TaskUtils::waitFor(m_repository->deleteAccount(9));
        if (!result)
            seen = result.failure();
        // Delete is a DELETE with the id in the query, not in the path.
        QCOMPARE(m_stub->requests().first().method, QByteArray("DELETE"));
        QCOMPARE(m_stub->requests().first().rawQuery, QByteArray("id=9"));
    }
    // The failure's kind and contents are both compared; an empty optional means success was
    // expected.
    QCOMPARE(seen, failure);
}

void AccountDataTest::batchUpdateStatusBody()
{
    m_stub->route(QStringLiteral("/api-account/batch/update-status"),
                  StubReply::envelope(200, "ok", QJsonArray{accountJson(1, "a"), accountJson(2, "b")}));
    // 9007199254740993 is 2^53 + 1, which no double can hold, so a trip through double would send
    // 9007199254740992 instead.
    const auto result = TaskUtils::waitFor(m_repository->batchUpdateStatus({1, 9007199254740993LL}, 0));
    BRINDLOW_VERIFY_OK(result);
    QCOMPARE(result.value().size(), 2);
    const RecordedRequest &request = m_stub->requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    // Ids are 64-bit: one beyond 2^53 must travel exactly.
    QCOMPARE(request.body, QByteArray(R"({"ids":[1,9007199254740993],"status":0})"));
}

void AccountDataTest::feeComparison()
{
    // The three replies answer three successive calls in order.
    m_stub->route(QStringLiteral("/api-account/fee-comparison"),
                  QList<StubReply>{StubReply::envelope(200, "ok", QJsonObject{{"normal", 5}, {"vip25", 2.5}}),
                                   StubReply::envelope(200, "ok", QJsonObject{{"normal", "5"}}),
                                   StubReply::envelope(200, "ok", QJsonArray{1})});
    const auto result = TaskUtils::waitFor(m_repository->getFeeComparison(1000000.0, 100));
    BRINDLOW_VERIFY_OK(result);
    // The integer 5 reads as 5.0, and only keys the answer holds appear in the map.
    const QMap<QString, double> expected{{"normal", 5.0}, {"vip25", 2.5}};
    QCOMPARE(result.value(), expected);
    QVERIFY(!result.value().contains("vip085"));

    const RecordedRequest &request = m_stub->requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    // The arguments go in the query with the amount at one decimal, and the POST has no body.
    QCOMPARE(request.rawQuery, QByteArray("tradeAmount=1000000.0&tradeCount=100"));
    QVERIFY(request.body.isEmpty());

    // Second reply: a rate given as text fails as a business failure instead of being converted.
    const auto textRate = TaskUtils::waitFor(m_repository->getFeeComparison(1000000.0, 100));
    QVERIFY(!textRate);
    QVERIFY(textRate.failure().isBusiness());
    // Third reply: data that is an array instead of an object also fails as a business failure.
    const auto notObject = TaskUtils::waitFor(m_repository->getFeeComparison(1000000.0, 100));
    QVERIFY(!notObject);
    QVERIFY(notObject.failure().isBusiness());
}

void AccountDataTest::createTimeRange()
{
    // Fractions of a millisecond are dropped; an instant beyond the representable range is a read error.
    QCOMPARE(AccountModel::_parseCreateTime(QJsonValue(1700000000999.9)), QStringLiteral("2023-11-15 06:13:20"));
    QVERIFY_THROWS_EXCEPTION(FormatException, AccountModel::_parseCreateTime(QJsonValue(8.7e15)));
    // A date given as text is refused too; only numbers are read.
    QVERIFY_THROWS_EXCEPTION(FormatException, AccountModel::_parseCreateTime(QJsonValue("2023-01-01")));
}

QTEST_GUILESS_MAIN(AccountDataTest)
#include "tst_account_data.moc"

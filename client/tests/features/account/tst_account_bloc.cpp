// AccountBloc over a scripted repository: the state sequence and message of every event, the fields passed on, and
// overlapping handlers whose states follow the order of the answers.
#include "domain/repositories/AccountRepository.h"
#include "features/account/bloc/AccountBloc.h"

#include <QCoroSignal>
#include <QTest>

#include <deque>

namespace {

// Holds a repository answer until the test opens it.
class Gate : public QObject
{
    Q_OBJECT
public:
    void open() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};

Account account(qint64 id, const QString &name)
{
    Account a;
    a.id = id;
    a.accountName = name;
    return a;
}

AccountCreateEvent createEvent(const QString &name)
{
    AccountCreateEvent event;
    event.accountName = name;
    return event;
}

AccountEditEvent editEvent(qint64 id, const QString &name)
{
    AccountEditEvent event;
    event.id = id;
    event.accountName = name;
    return event;
}

class ScriptedAccountRepository : public AccountRepository
{
public:
    bool hold = false;
    QStringList calls;
    std::deque<std::unique_ptr<Gate>> gates;

    Result<QList<Account>> listResult = QList<Account>{};
    Result<Account> saveResult = account(1, "A");
    std::deque<Result<void>> deleteResults;
    Result<QList<Account>> batchResult = QList<Account>{};
    Result<QMap<QString, double>> feeResult = QMap<QString, double>{};

    // The last create/edit call's fields, as the repository received them.
    QString lastName;
    int lastAccountType = 0;
    std::optional<qint64> lastCreateTime;
    double lastStampDutyRate = 0;
    double lastMinCommission = 0;
    std::optional<QString> lastRemark;

    QCoro::Task<Result<QList<Account>>> getAccountList(std::optional<int> status) override
    {
        calls << QStringLiteral("list %1").arg(status ? QString::number(*status) : QStringLiteral("all"));
        auto result = listResult;
        co_await wait();
        co_return result;
    }
    QCoro::Task<Result<Account>> createAccount(QString accountName, QString, double, double, double minCommission,
                                               std::optional<QString> remark, int accountType,
                                               std::optional<qint64> createTime, double stampDutyRate) override
    {
        calls << QStringLiteral("create");
        remember(accountName, minCommission, remark, accountType, createTime, stampDutyRate);
        auto result = saveResult;
        co_await wait();
        co_return result;
    }
    QCoro::Task<Result<Account>> editAccount(qint64 id, QString accountName, QString, double, double,
                                             double minCommission, std::optional<QString> remark, int accountType,
                                             std::optional<qint64> createTime, double stampDutyRate) override
    {
        calls << QStringLiteral("edit %1").arg(id);
        remember(accountName, minCommission, remark, accountType, createTime, stampDutyRate);
        auto result = saveResult;
        co_await wait();
        co_return result;
    }
    QCoro::Task<Result<void>> deleteAccount(qint64 id) override
    {
        calls << QStringLiteral("delete %1").arg(id);
        Result<void> result;
        if (!deleteResults.empty()) {
            result = deleteResults.front();
            deleteResults.pop_front();
        }
        co_await wait();
        co_return result;
    }
    QCoro::Task<Result<QList<Account>>> batchUpdateStatus(QList<qint64> ids, int status) override
    {
        QStringList idTexts;
        for (qint64 id : ids)
            idTexts << QString::number(id);
        calls << QStringLiteral("status %1 -> %2").arg(idTexts.join(u','), QString::number(status));
        auto result = batchResult;
        co_await wait();
        co_return result;
    }
    QCoro::Task<Result<QMap<QString, double>>> getFeeComparison(double tradeAmount, int tradeCount) override
    {
        calls << QStringLiteral("fees %1 x %2").arg(tradeAmount, 0, 'f', 1).arg(tradeCount);
        auto result = feeResult;
        co_await wait();
        co_return result;
    }

private:
    void remember(const QString &name, double minCommission, const std::optional<QString> &remark, int accountType,
                  std::optional<qint64> createTime, double stampDutyRate)
    {
        lastName = name;
        lastMinCommission = minCommission;
        lastRemark = remark;
        lastAccountType = accountType;
        lastCreateTime = createTime;
        lastStampDutyRate = stampDutyRate;
    }

    QCoro::Task<void> wait()
    {
        if (!hold)
            co_return;
        gates.push_back(std::make_unique<Gate>());
        co_await qCoro(gates.back().get(), &Gate::opened);
    }
};

QString describe(const AccountState &state)
{
    return std::visit(
        [](const auto &s) -> QString {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, AccountInitial>)
                return QStringLiteral("Initial");
            else if constexpr (std::is_same_v<S, AccountLoading>)
                return QStringLiteral("Loading");
            else if constexpr (std::is_same_v<S, AccountListSuccess>)
                return QStringLiteral("List(%1)").arg(s.accounts.size());
            else if constexpr (std::is_same_v<S, AccountOperationSuccess>)
                return QStringLiteral("Success(%1, %2)")
                    .arg(s.message, s.account ? QString::number(s.account->id) : QStringLiteral("none"));
            else if constexpr (std::is_same_v<S, AccountFeeComparisonSuccess>)
                return QStringLiteral("Fees(%1)").arg(s.rates.size());
            else
                return QStringLiteral("Failure(%1, %2)")
                    .arg(s.failure.message(), s.failure.code() ? QString::number(*s.failure.code()) : "-");
        },
        state);
}

} // namespace

Q_DECLARE_METATYPE(AccountEvent)

class AccountBlocTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void statesOfEachEvent_data();
    void statesOfEachEvent();
    void failuresPassUnchanged();
    void createAndEditPassEveryField();
    void overlappingDeletesFollowAnswerOrder();
    void overlappingListsAreBothSent();
    void answerAfterMachineIsGoneChangesNothing();

private:
    void record();

    std::shared_ptr<ScriptedAccountRepository> m_repository;
    std::unique_ptr<AccountBloc> m_bloc;
    QStringList m_states;
};

void AccountBlocTest::init()
{
    m_repository = std::make_shared<ScriptedAccountRepository>();
    m_bloc = std::make_unique<AccountBloc>(m_repository);
    m_states.clear();
    record();
}

void AccountBlocTest::cleanup()
{
    m_bloc.reset();
    m_repository.reset();
}

void AccountBlocTest::record()
{
    m_bloc->listen(m_bloc.get(), [this](const AccountState &state) { m_states << describe(state); });
}

void AccountBlocTest::statesOfEachEvent_data()
{
    QTest::addColumn<AccountEvent>("event");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("result");

    QTest::newRow("list") << AccountEvent(AccountGetListEvent{}) << "list all" << "List(2)";
    QTest::newRow("enabled list") << AccountEvent(AccountGetListEvent{1}) << "list 1" << "List(2)";
    QTest::newRow("create") << AccountEvent(createEvent("A")) << "create" << "Success(账户创建成功, 1)";
    QTest::newRow("edit") << AccountEvent(editEvent(5, "A")) << "edit 5" << "Success(账户编辑成功, 1)";
    QTest::newRow("delete") << AccountEvent(AccountDeleteEvent{5}) << "delete 5" << "Success(账户删除成功, none)";
    QTest::newRow("enable") << AccountEvent(AccountBatchUpdateStatusEvent{{1, 2}, 1}) << "status 1,2 -> 1"
                            << "Success(账户批量启用成功, 3)";
    QTest::newRow("disable") << AccountEvent(AccountBatchUpdateStatusEvent{{1}, 0}) << "status 1 -> 0"
                             << "Success(账户批量禁用成功, 3)";
    QTest::newRow("any status but 1 counts as disable")
        << AccountEvent(AccountBatchUpdateStatusEvent{{1}, 2}) << "status 1 -> 2" << "Success(账户批量禁用成功, 3)";
    QTest::newRow("fee comparison") << AccountEvent(AccountGetFeeComparisonEvent{1000000.0, 100})
                                    << "fees 1000000.0 x 100" << "Fees(1)";
}

void AccountBlocTest::statesOfEachEvent()
{
    QFETCH(AccountEvent, event);
    QFETCH(QString, call);
    QFETCH(QString, result);

    m_repository->listResult = QList<Account>{account(1, "a"), account(2, "b")};
    m_repository->batchResult = QList<Account>{account(3, "c"), account(4, "d")};
    m_repository->feeResult = QMap<QString, double>{{"normal", 5.5}};
    QVERIFY(std::holds_alternative<AccountInitial>(m_bloc->state()));
    m_bloc->add(event);
    QTRY_COMPARE(m_states, QStringList({"Loading", result}));
    QCOMPARE(m_repository->calls, QStringList{call});
    // No handler reloads the list by itself.
    QVERIFY(!m_repository->calls.contains("list all") || call == "list all");
}

void AccountBlocTest::failuresPassUnchanged()
{
    m_repository->saveResult = Failure(BusinessFailure(QStringLiteral("账户名称已存在"), 400));
    m_bloc->add(createEvent("A"));
    QTRY_COMPARE(m_states.size(), 2);
    const auto *failure = std::get_if<AccountFailure>(&m_bloc->state());
    QVERIFY(failure);
    QCOMPARE(failure->failure, Failure(BusinessFailure(QStringLiteral("账户名称已存在"), 400)));

    // A status change that answers no account still succeeds, without an account.
    m_bloc->add(AccountBatchUpdateStatusEvent{{1}, 1});
    QTRY_COMPARE(m_states.last(), QStringLiteral("Success(账户批量启用成功, none)"));
}

void AccountBlocTest::createAndEditPassEveryField()
{
    m_bloc->add(AccountCreateEvent{"A", "", 10000.0, 3.0, 5000.0, std::nullopt, 2, "1700000000123", 1.5});
    QTRY_COMPARE(m_states.size(), 2);
    QCOMPARE(m_repository->lastAccountType, 2);
    QCOMPARE(m_repository->lastCreateTime, std::optional<qint64>(1700000000123LL));
    QCOMPARE(m_repository->lastStampDutyRate, 1.5);
    QCOMPARE(m_repository->lastMinCommission, 5000.0);
    QCOMPARE(m_repository->lastRemark, std::nullopt);

    m_bloc->add(AccountEditEvent{9, "B", "x", 1.0, 2.0, 3.0, QStringLiteral("备注"), 1, "not a number", 0.5});
    QTRY_COMPARE(m_repository->calls.size(), 2);
    QCOMPARE(m_repository->lastName, QStringLiteral("B"));
    QCOMPARE(m_repository->lastRemark, std::optional<QString>(QStringLiteral("备注")));
    // A creation time that is not a count of milliseconds is left out rather than sent as something else.
    QCOMPARE(m_repository->lastCreateTime, std::nullopt);
}

void AccountBlocTest::overlappingDeletesFollowAnswerOrder()
{
    m_repository->hold = true;
    m_repository->deleteResults = {Result<void>::ok(), Result<void>(BusinessFailure(QStringLiteral("账户不存在"), 404))};
    m_bloc->add(AccountDeleteEvent{1});
    m_bloc->add(AccountDeleteEvent{2});
    // Both requests are out before either is answered.
    QCOMPARE(m_repository->calls, QStringList({"delete 1", "delete 2"}));
    QCOMPARE(m_repository->gates.size(), size_t(2));
    // One loading state: the second equals the current one and is not published again.
    QCOMPARE(m_states, QStringList{"Loading"});

    m_repository->gates.at(1)->open();
    QTRY_COMPARE(m_states.size(), 2);
    m_repository->gates.at(0)->open();
    QTRY_COMPARE(m_states, QStringList({"Loading", "Failure(账户不存在, 404)", "Success(账户删除成功, none)"}));
}

void AccountBlocTest::overlappingListsAreBothSent()
{
    m_repository->hold = true;
    m_bloc->add(AccountGetListEvent{});
    m_bloc->add(AccountGetListEvent{});
    QCOMPARE(m_repository->calls, QStringList({"list all", "list all"}));
    m_repository->gates.at(0)->open();
    m_repository->gates.at(1)->open();
    // Equal answers publish one state.
    QTRY_COMPARE(m_states, QStringList({"Loading", "List(0)"}));
}

void AccountBlocTest::answerAfterMachineIsGoneChangesNothing()
{
    m_repository->hold = true;
    m_bloc->add(AccountGetListEvent{});
    QCOMPARE(m_repository->gates.size(), size_t(1));
    m_bloc.reset();
    // The repository is still alive through the handler; opening the gate must not touch the destroyed machine.
    m_repository->gates.at(0)->open();
    QCoreApplication::processEvents();
    QCOMPARE(m_states, QStringList{"Loading"});
}

QTEST_GUILESS_MAIN(AccountBlocTest)
#include "tst_account_bloc.moc"

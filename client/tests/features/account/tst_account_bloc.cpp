// AccountBloc over a scripted repository: the state sequence and message of every event, the fields passed on, and
// overlapping handlers whose states follow the order of the answers.
#include "AccountTestSupport.h"
#include "features/account/bloc/AccountBloc.h"

#include <QTest>


using namespace AccountTest;

// Lets AccountEvent values sit in a QTest data column and be read back with QFETCH.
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

    // Shared with the machine, so the repository can outlive m_bloc, which the last test relies
    // on.
    std::shared_ptr<ScriptedAccountRepository> m_repository;
    std::unique_ptr<AccountBloc> m_bloc;
    // Each published state as describe() renders it, in publishing order.
    QStringList m_states;
};

void AccountBlocTest::init()
{
    m_repository = std::make_shared<ScriptedAccountRepository>();
    m_bloc = std::make_unique<AccountBloc>(m_repository);
    m_states.clear();
    // Recording starts after construction, and the expected lists show that the starting Initial
    // state is not reported, so every list begins with Loading.
    record();
}

void AccountBlocTest::cleanup()
{
    // The machine is dropped before the repository it shares.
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

    // Every row expects exactly Loading and then one result state, caused by exactly one
    // repository call.
    QTest::newRow("list") << AccountEvent(AccountGetListEvent{}) << "list all" << "List(2)";
    QTest::newRow("enabled list") << AccountEvent(AccountGetListEvent{1}) << "list 1" << "List(2)";
    QTest::newRow("create") << AccountEvent(createEvent("A")) << "create" << "Success(账户创建成功, 1)";
    QTest::newRow("edit") << AccountEvent(editEvent(5, "A")) << "edit 5" << "Success(账户编辑成功, 1)";
    QTest::newRow("delete") << AccountEvent(AccountDeleteEvent{5}) << "delete 5" << "Success(账户删除成功, none)";
    // A status change reports the first account the repository returned, here id 3 of the batch
    // answer with ids 3 and 4.
    QTest::newRow("enable") << AccountEvent(AccountBatchUpdateStatusEvent{{1, 2}, 1}) << "status 1,2 -> 1"
                            << "Success(账户批量启用成功, 3)";
    QTest::newRow("disable") << AccountEvent(AccountBatchUpdateStatusEvent{{1}, 0}) << "status 1 -> 0"
                             << "Success(账户批量禁用成功, 3)";
    // Only status 1 takes the enabling message; 0, 2 and any other value take the disabling one.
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

    // Presets for every row; each row reads only the result its own event uses.
    m_repository->listResult = QList<Account>{account(1, "a"), account(2, "b")};
    m_repository->batchResult = QList<Account>{account(3, "c"), account(4, "d")};
    m_repository->feeResult = QMap<QString, double>{{"normal", 5.5}};
    // The fresh machine starts in Initial, so the recorded list below holds only what this event
    // caused.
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
    // The failure is compared whole, message and code, to show the machine passes on the
    // repository failure without rewriting it.
    const auto *failure = std::get_if<AccountFailure>(&m_bloc->state());
    QVERIFY(failure);
    QCOMPARE(failure->failure, Failure(BusinessFailure(QStringLiteral("账户名称已存在"), 400)));

    // A status change that answers no account still succeeds, without an account.
    m_bloc->add(AccountBatchUpdateStatusEvent{{1}, 1});
    QTRY_COMPARE(m_states.last(), QStringLiteral("Success(账户批量启用成功, none)"));
}

void AccountBlocTest::createAndEditPassEveryField()
{
    // The creation time travels in the event as text and must reach the repository as the parsed
    // millisecond count.
    m_bloc->add(AccountCreateEvent{"A", "", 10000.0, 3.0, 5000.0, std::nullopt, 2, "1700000000123", 1.5});
    QTRY_COMPARE(m_states.size(), 2);
    QCOMPARE(m_repository->lastAccountType, 2);
    QCOMPARE(m_repository->lastCreateTime, std::optional<qint64>(1700000000123LL));
    QCOMPARE(m_repository->lastStampDutyRate, 1.5);
    QCOMPARE(m_repository->lastMinCommission, 5000.0);
    QCOMPARE(m_repository->lastRemark, std::nullopt);

    m_bloc->add(AccountEditEvent{9, "B", "x", 1.0, 2.0, 3.0, QStringLiteral("备注"), 1, "not a number", 0.5});
    // Waits on the call count because the edit's resulting state is not checked here.
    QTRY_COMPARE(m_repository->calls.size(), 2);
    QCOMPARE(m_repository->lastName, QStringLiteral("B"));
    QCOMPARE(m_repository->lastRemark, std::optional<QString>(QStringLiteral("备注")));
    // A creation time that is not a count of milliseconds is left out rather than sent as something else.
    QCOMPARE(m_repository->lastCreateTime, std::nullopt);
}

void AccountBlocTest::overlappingDeletesFollowAnswerOrder()
{
    // Held, so both deletes are issued before either answer is released.
    m_repository->hold = true;
    // Queue order: delete 1 takes the success, delete 2 the 404 failure.
    m_repository->deleteResults = {Result<void>::ok(), Result<void>(BusinessFailure(QStringLiteral("账户不存在"), 404))};
    m_bloc->add(AccountDeleteEvent{1});
    m_bloc->add(AccountDeleteEvent{2});
    // Both requests are out before either is answered.
    QCOMPARE(m_repository->calls, QStringList({"delete 1", "delete 2"}));
    QCOMPARE(m_repository->gates.size(), size_t(2));
    // One loading state: the second equals the current one and is not published again.
    QCOMPARE(m_states, QStringList{"Loading"});

    // The second delete is released first, and its failure is published first, so states follow
    // answer order, not request order.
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
    // Both answers are the default empty list, so the second List(0) equals the current state and
    // is not published.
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
    // Destroys the machine while its list call is still parked behind gate 0.
    m_bloc.reset();
    // The repository is still alive through the handler; opening the gate must not touch the destroyed machine.
    m_repository->gates.at(0)->open();
    // Gives any queued continuation a chance to run before the check.
    QCoreApplication::processEvents();
    QCOMPARE(m_states, QStringList{"Loading"});
}

QTEST_GUILESS_MAIN(AccountBlocTest)
#include "tst_account_bloc.moc"

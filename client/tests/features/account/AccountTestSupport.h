/*
 * Holds the test doubles and helpers shared by the account state-machine and page tests. Each
 * ScriptedAccountRepository call first writes one line into calls and keeps the arguments it was
 * given. It then copies the preset result for that method and passes through wait(). With hold off
 * the answer comes at once. With hold on, each call parks behind a new Gate appended to gates, so
 * gates.at(i) releases the i-th held call and a test may release them in any order. describe turns
 * each AccountState into a short text that tests compare as lists.
 */
#pragma once

// A scripted AccountRepository for the state machine and page tests: it records each call and answers with the
// results set on it, at once or, with `hold`, only when the test opens the call's gate.
#include "domain/repositories/AccountRepository.h"
#include "features/account/bloc/AccountEvent.h"
#include "features/account/bloc/AccountState.h"

#include <QCoroSignal>
#include <QObject>
#include <QStringList>

#include <deque>
#include <memory>

namespace AccountTest {

// Holds a repository answer until the test opens it.
class Gate : public QObject
{
    Q_OBJECT
public:
    // Emitting opened resumes the coroutine that wait() suspended on this gate.
    void open() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};

// Only id and name are set; every other field keeps the Account default.
inline Account account(qint64 id, const QString &name)
{
    Account a;
    a.id = id;
    a.accountName = name;
    return a;
}

inline AccountCreateEvent createEvent(const QString &name)
{
    AccountCreateEvent event;
    event.accountName = name;
    return event;
}

inline AccountEditEvent editEvent(qint64 id, const QString &name)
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
    // One gate per held call, in call order; gates are never removed, so an index keeps pointing
    // at the same call for the whole test.
    std::deque<std::unique_ptr<Gate>> gates;

    Result<QList<Account>> listResult = QList<Account>{};
    // Default create and edit answer; its id 1 is why the state tests expect Success(..., 1).
    Result<Account> saveResult = account(1, "A");
    // Answered front first, one per delete call; once empty, each delete answers a
    // default-constructed Result<void>, which the delete row of the state test expects to be a
    // success.
    std::deque<Result<void>> deleteResults;
    Result<QList<Account>> batchResult = QList<Account>{};
    Result<QMap<QString, double>> feeResult = QMap<QString, double>{};

    // The last create/edit call's fields, as the repository received them.
    QString lastName;
    QString lastBrokerage;
    double lastInitialFund = 0;
    double lastCommissionRate = 0;
    int lastAccountType = 0;
    std::optional<qint64> lastCreateTime;
    double lastStampDutyRate = 0;
    double lastMinCommission = 0;
    std::optional<QString> lastRemark;

    QCoro::Task<Result<QList<Account>>> getAccountList(std::optional<int> status) override
    {
        // No filter is logged as "list all", a filter as its number, e.g. status 1 gives "list 1".
        calls << QStringLiteral("list %1").arg(status ? QString::number(*status) : QStringLiteral("all"));
        // The result is copied before waiting, so a test that changes listResult while this call
        // is held does not change this call's answer.
        auto result = listResult;
        co_await wait();
        co_return result;
    }
    QCoro::Task<Result<Account>> createAccount(QString accountName, QString brokerage, double initialFund,
                                               double commissionRate, double minCommission,
                                               std::optional<QString> remark, int accountType,
                                               std::optional<qint64> createTime, double stampDutyRate) override
    {
        calls << QStringLiteral("create");
        lastBrokerage = brokerage;
        lastInitialFund = initialFund;
        lastCommissionRate = commissionRate;
        remember(accountName, minCommission, remark, accountType, createTime, stampDutyRate);
        auto result = saveResult;
        co_await wait();
        co_return result;
    }
    QCoro::Task<Result<Account>> editAccount(qint64 id, QString accountName, QString brokerage, double initialFund,
                                             double commissionRate, double minCommission, std::optional<QString> remark, int accountType,
                                             std::optional<qint64> createTime, double stampDutyRate) override
    {
        // Only edit logs the id, e.g. "edit 5"; create logs no arguments.
        calls << QStringLiteral("edit %1").arg(id);
        lastBrokerage = brokerage;
        lastInitialFund = initialFund;
        lastCommissionRate = commissionRate;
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
        // Ids are joined with commas: ids {1, 2} with status 1 log as "status 1,2 -> 1".
        calls << QStringLiteral("status %1 -> %2").arg(idTexts.join(u','), QString::number(status));
        auto result = batchResult;
        co_await wait();
        co_return result;
    }
    QCoro::Task<Result<QMap<QString, double>>> getFeeComparison(double tradeAmount, int tradeCount) override
    {
        // The amount is printed with one decimal, so 1000000.0 and 100 log as "fees 1000000.0 x
        // 100".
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

    // Every method records its call before reaching this, so calls is complete as soon as a
    // handler starts, even while its answer is held.
    QCoro::Task<void> wait()
    {
        if (!hold)
            co_return;
        // Each Gate lives on the heap, so its address stays valid for the awaited connection while
        // more gates are appended.
        gates.push_back(std::make_unique<Gate>());
        co_await qCoro(gates.back().get(), &Gate::opened);
    }
};

inline QString describe(const AccountState &state)
{
    // Alternatives are matched by type; the final branch is instantiated for every remaining
    // alternative and reads failure from it, and a failure without a code shows "-".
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

} // namespace AccountTest

/*
 * Runs each AccountEvent against the AccountRepository and publishes the outcome as an
 * AccountState. onEvent picks the handler by the event's variant alternative and awaits one
 * repository call. It then maps success to the matching success state, and failure to
 * AccountFailure carrying the repository's Failure. Creation times arrive as text and are
 * converted to milliseconds before the call.
 */
#include "features/account/bloc/AccountBloc.h"

#include "domain/repositories/AccountRepository.h"

namespace {

// The creation time travels in the event as the decimal text of milliseconds; text that is not one is left out.
std::optional<qint64> parseMilliseconds(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 value = text->trimmed().toLongLong(&ok);
    // Example: " 1700 " trims and reads as 1700, while "12ab" or "1.5" fails; the time is then
    // left out instead of being sent as zero.
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

AccountBloc::AccountBloc(std::shared_ptr<AccountRepository> repository, QObject *parent)
    : Bloc(AccountInitial{}, parent)
    , m_repository(std::move(repository))
{
}

AccountBloc::~AccountBloc() = default;

QCoro::Task<void> AccountBloc::onEvent(AccountEvent event)
{
    // self is checked after each await. Once it no longer holds, the handler returns without
    // publishing, since the machine may be gone.
    auto self = guard();
    // Held across the wait so that the repository outlives a machine destroyed mid-request.
    std::shared_ptr<AccountRepository> repository = m_repository;
    // Published before the variant is examined, so every event, whatever its kind, first shows as
    // loading.
    emitState(AccountLoading{});

    if (const auto *e = std::get_if<AccountGetListEvent>(&event)) {
        auto result = co_await repository->getAccountList(e->status);
        if (!self)
            co_return;
        if (result)
            emitState(AccountListSuccess{std::move(result).value()});
        else
            emitState(AccountFailure{result.failure()});
    } else if (const auto *e = std::get_if<AccountCreateEvent>(&event)) {
        // Amounts and rates pass through unchanged; only createTime is converted.
        auto result = co_await repository->createAccount(e->accountName, e->brokerage, e->initialFund,
                                                         e->commissionRate, e->minCommission, e->remark,
                                                         e->accountType, parseMilliseconds(e->createTime),
                                                         e->stampDutyRate);
        if (!self)
            co_return;
        if (result)
            emitState(AccountOperationSuccess{QStringLiteral("账户创建成功"), std::move(result).value()});
        else
            emitState(AccountFailure{result.failure()});
    } else if (const auto *e = std::get_if<AccountEditEvent>(&event)) {
        auto result = co_await repository->editAccount(e->id, e->accountName, e->brokerage, e->initialFund,
                                                       e->commissionRate, e->minCommission, e->remark,
                                                       e->accountType, parseMilliseconds(e->createTime),
                                                       e->stampDutyRate);
        if (!self)
            co_return;
        if (result)
            emitState(AccountOperationSuccess{QStringLiteral("账户编辑成功"), std::move(result).value()});
        else
            emitState(AccountFailure{result.failure()});
    } else if (const auto *e = std::get_if<AccountDeleteEvent>(&event)) {
        auto result = co_await repository->deleteAccount(e->id);
        if (!self)
            co_return;
        // A delete answers no account, so the success state carries none.
        if (result)
            emitState(AccountOperationSuccess{QStringLiteral("账户删除成功"), std::nullopt});
        else
            emitState(AccountFailure{result.failure()});
    } else if (const auto *e = std::get_if<AccountBatchUpdateStatusEvent>(&event)) {
        // Decided before the wait from the event's own status. Only 1 counts as enabling, so 0 or
        // any other value gives the disable message.
        const bool enable = e->status == 1;
        auto result = co_await repository->batchUpdateStatus(e->ids, e->status);
        if (!self)
            co_return;
        if (result) {
            const QList<Account> &accounts = result.value();
            // Only the first account of the answer is carried; an empty answer gives none.
            emitState(AccountOperationSuccess{enable ? QStringLiteral("账户批量启用成功")
                                                     : QStringLiteral("账户批量禁用成功"),
                                              accounts.isEmpty() ? std::nullopt
                                                                 : std::optional<Account>(accounts.first())});
        } else {
            emitState(AccountFailure{result.failure()});
        }
    } else if (const auto *e = std::get_if<AccountGetFeeComparisonEvent>(&event)) {
        // tradeAmount and tradeCount default to 1000000 yuan and 100 trades when the event is
        // built without them.
        auto result = co_await repository->getFeeComparison(e->tradeAmount, e->tradeCount);
        if (!self)
            co_return;
        if (result)
            emitState(AccountFeeComparisonSuccess{std::move(result).value()});
        else
            emitState(AccountFailure{result.failure()});
    }
}

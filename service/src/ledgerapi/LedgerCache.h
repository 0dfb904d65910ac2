#pragma once

#include "ledgerapi/LedgerLoader.h"

#include "ledger/ledger.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>
#include <unordered_map>
#include <unordered_set>

namespace brindlow::service::ledgerapi {

// One account replayed: every booking with its details and the prices of the codes it traded,
// and the full report (with the adjustment and fund-record lists) valued on report.today.
struct LedgerSnapshot
{
    LoadedLedger loaded;
    ledger::LedgerReport report; // points into loaded

    // Answers already written from this replay, by list name (see LedgerCache::keptAnswer).
    mutable std::mutex answersMutex;
    mutable std::map<std::string, std::shared_ptr<const std::string>, std::less<>> answers;
};
using SnapshotPtr = std::shared_ptr<const LedgerSnapshot>;

// What one committed write did to an account's bookings: the changed rows as they now are
// (nothing: deleted) and the ledger versions before and after it. Prepared inside the write's
// transaction with LedgerCache::preparePatch, handed to LedgerCache::committed once it committed.
struct LedgerPatch
{
    std::int64_t accountId = 0;
    std::int64_t versionBefore = -1;
    std::int64_t versionAfter = -1;
    std::vector<std::pair<std::int64_t, std::optional<TradeRow>>> trades;
    std::vector<std::pair<std::int64_t, std::optional<ledger::Transfer>>> transfers;
};

// Closing prices per stock code, read from the database once and shared until an import bumps
// price_state.version. Only the codes that some replayed account traded are held.
class PriceCache
{
public:
    // The prices of the given codes as of price version `version` (read by the caller in the
    // same session, before this call, so what is read here is at least that new).
    ledger::PriceTable pricesFor(soci::session &sql, std::int64_t version, const std::unordered_set<std::string> &codes);

    // Rows held before everything is dropped and read again on demand: a whole market's history
    // is several hundred megabytes, more than a journal's working set should pin.
    static constexpr std::size_t kMaxRows = 8'000'000;

private:
    std::mutex m_mutex;
    std::int64_t m_version = -1;
    std::size_t m_rows = 0;
    std::unordered_map<std::string, std::vector<ledger::DailyClose>> m_byCode;
};

// Replayed accounts kept in memory, so that the dashboard's many reads of one account replay it
// once per change instead of once per request. An entry is reused only while the account row
// (fund, opening time, ledger_version, which triggers bump on every change of its trades or
// transfers), the price version and the Shanghai day are all what they were when it was built,
// so several service processes on one database stay correct. Least recently used accounts are
// dropped once the entries weigh more than the budget (bytes, estimated from the number of
// bookings plus the exact size of kept answers); a budget of 0 keeps nothing.
class LedgerCache
{
public:
    explicit LedgerCache(std::size_t byteBudget) : m_byteBudget(byteBudget) {}

    // The account (already checked to be the caller's, read in this session) replayed as of now.
    SnapshotPtr snapshot(soci::session &sql, const AccountInfo &account, ledger::Instant now);

    // The answer named `list` written from `snapshot` by `write`, kept with the snapshot when the
    // budget allows: the long lists of a large account take longer to write than to replay.
    std::shared_ptr<const std::string> keptAnswer(const SnapshotPtr &snapshot, std::int64_t accountId,
                                                  std::string_view list, const std::function<std::string()> &write);

    // The account's bookings (with details when asked) as of `version`, which lockAccount answered
    // in this write's transaction, for the write's checks: the kept replay's when it is at that
    // version, otherwise read from the database.
    std::shared_ptr<const LoadedLedger> bookingsAt(soci::session &sql, const AccountInfo &account,
                                                   std::int64_t version, bool details);

    // Reads the changed rows and the version the write made. `versionBefore` is what lockAccount
    // answered at the start of the write.
    static LedgerPatch preparePatch(soci::session &sql, std::int64_t accountId, std::int64_t versionBefore,
                                    const std::vector<std::int64_t> &tradeIds,
                                    const std::vector<std::int64_t> &transferIds);
    // Remembers a committed write, so that the next read applies it to the kept replay instead of
    // reading every booking again. Ignored unless it continues from what is kept.
    void committed(LedgerPatch patch);

    // The current price version (price_state), for callers that value holdings themselves.
    static std::int64_t priceVersion(soci::session &sql);

    std::size_t heldBytes() const;

    // How snapshots were answered since the start: from memory, by applying committed writes to a
    // kept replay, or by reading the account again.
    struct Counters
    {
        std::size_t kept = 0;
        std::size_t patched = 0;
        std::size_t read = 0;
    };
    Counters counters() const;

    // Estimated memory of one booking in a snapshot: the trade, its details and its share of the
    // report's lists.
    static constexpr std::size_t kBytesPerTrade = 512;
    static constexpr std::size_t kBytesPerTransfer = 128;

private:
    struct Key
    {
        std::int64_t ledgerVersion = 0;
        std::int64_t priceVersion = 0;
        ledger::Day today = 0;
        ledger::Money initialFund = 0;
        ledger::Instant createTime = 0;
        std::string accountName;
        bool operator==(const Key &) const = default;
    };
    struct Entry
    {
        Key key;
        SnapshotPtr snapshot;
        std::vector<std::shared_ptr<const LedgerPatch>> pending; // committed since, in version order
        std::size_t weight = 0;
        std::list<std::int64_t>::iterator recency;
    };

    SnapshotPtr build(soci::session &sql, const AccountInfo &account, std::int64_t priceVersion,
                      ledger::Instant now);
    SnapshotPtr patched(soci::session &sql, const LedgerSnapshot &base, const AccountInfo &account,
                        const std::vector<std::shared_ptr<const LedgerPatch>> &patches, std::int64_t priceVersion,
                        ledger::Instant now);
    SnapshotPtr replay(LoadedLedger loaded, ledger::Instant now);

    // Patches kept per account before the chain is given up and the account read again.
    static constexpr std::size_t kMaxPending = 256;
    void store(std::int64_t accountId, const Key &key, SnapshotPtr snapshot);
    // Drops least recently used entries other than `keep` until `extra` more bytes fit; false
    // when they cannot. Called with m_mutex held.
    bool makeRoom(std::size_t extra, std::int64_t keep);

    const std::size_t m_byteBudget;
    PriceCache m_prices;
    mutable std::mutex m_mutex;
    std::unordered_map<std::int64_t, Entry> m_entries;
    std::list<std::int64_t> m_recency; // most recently used first
    std::size_t m_heldBytes = 0;
    Counters m_counters;
};

} // namespace brindlow::service::ledgerapi

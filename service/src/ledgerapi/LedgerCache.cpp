/*
 * Keeps one replayed ledger snapshot per account, plus a shared table of daily prices per stock
 * code. snapshot returns the kept snapshot when its key matches. When only the ledger version
 * moved forward along pending patches, it replays from the kept snapshot plus those patches;
 * otherwise it loads and replays from the database. Results are stored under a byte budget that
 * evicts the least recently used accounts. Writers call preparePatch inside their transaction and
 * committed after it. One mutex guards entries, recency, counters and held bytes, and database
 * reads run outside it.
 */
#include "ledgerapi/LedgerCache.h"

#include "Log.h"
#include "ledgerapi/BulkRead.h"

#include "ledger/time.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace brindlow::service::ledgerapi {

ledger::PriceTable PriceCache::pricesFor(soci::session &sql, std::int64_t version,
                                         const std::unordered_set<std::string> &codes)
{
    std::vector<std::string> missing;
    ledger::PriceTable table;
    {
        std::lock_guard lock(m_mutex);
        // A new price version, or more than kMaxRows held rows, clears the whole table before
        // lookup.
        if (version != m_version || m_rows > kMaxRows) {
            m_byCode.clear();
            m_rows = 0;
            m_version = version;
        }
        for (const std::string &code : codes) {
            const auto it = m_byCode.find(code);
            if (it == m_byCode.end())
                missing.push_back(code);
            else if (!it->second.empty())
                table.emplace(code, it->second);
        }
    }
    if (missing.empty())
        return table;

    // Read the missing codes outside the lock; a concurrent reader may read the same codes, and
    // whichever stores last wins with identical rows.
    std::sort(missing.begin(), missing.end());
    std::unordered_map<std::string, std::vector<ledger::DailyClose>> read;
    // Every missing code gets an entry up front, so a code with no prices is still stored, as an
    // empty list.
    for (const std::string &code : missing)
        read[code];
    for (const std::string &wanted : missing) {
        auto &rows = read[wanted];
        // One read per code, with :p bound to the code; rows come back in date order.
        bulkRead(sql,
                 "SELECT date_key, CAST(close AS BIGINT), CAST(prev_close AS BIGINT) FROM daily_prices "
                 "WHERE code = :p ORDER BY date_key",
                 wanted, [&rows](const BulkRow &row) {
                     // The columns are date key, close and previous close, cast to BIGINT so both
                     // read paths see them as 64-bit.
                     rows.push_back(ledger::DailyClose{int(row.integer(0)), row.integer(1), row.integer(2)});
                 });
    }

    std::lock_guard lock(m_mutex);
    // If the price version changed during the read, these rows still serve this answer. They are
    // not stored, because the table now belongs to the newer version.
    const bool keep = version == m_version;
    for (auto &[wantedCode, rows] : read) {
        if (!rows.empty())
            table.emplace(wantedCode, rows);
        if (keep) {
            // The row limit is checked only at the start of the next call, so the table can pass
            // kMaxRows until then.
            m_rows += rows.size();
            m_byCode[wantedCode] = std::move(rows);
        }
    }
    return table;
}

std::int64_t LedgerCache::priceVersion(soci::session &sql)
{
    long long version = 0;
    soci::indicator ind = soci::i_null;
    sql << "SELECT version FROM price_state WHERE id = 1", soci::into(version, ind);
    // A missing price_state row counts as version 0.
    return ind == soci::i_ok ? version : 0;
}

SnapshotPtr LedgerCache::snapshot(soci::session &sql, const AccountInfo &account, ledger::Instant now)
{
    const std::int64_t prices = priceVersion(sql);
    // The key includes the Shanghai day of now, so a kept snapshot is rebuilt once the day
    // changes.
    const Key key{account.ledgerVersion, prices, ledger::shanghaiDay(now), account.initialFund, account.createTime,
                  account.accountName};
    SnapshotPtr base;
    std::vector<std::shared_ptr<const LedgerPatch>> patches;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_entries.find(account.id);
        if (it != m_entries.end()) {
            Entry &entry = it->second;
            if (entry.key == key) {
                // splice moves the account to the front without invalidating the iterator kept in
                // the entry.
                m_recency.splice(m_recency.begin(), m_recency, entry.recency);
                ++m_counters.kept;
                return entry.snapshot;
            }
            Key unchanged = key;
            // This compares every key field except the ledger version.
            unchanged.ledgerVersion = entry.key.ledgerVersion;
            // The kept replay plus the writes committed since lead exactly to the version asked for.
            if (unchanged == entry.key) {
                std::int64_t version = entry.key.ledgerVersion;
                // Each patch must start where the previous one ended. With a kept version 5,
                // pending 5→6 and 6→7, and 7 asked for, both are taken and the kept snapshot
                // becomes the base. If the first pending patch starts at 6, the chain breaks at
                // once and the account is read in full.
                for (const auto &patch : entry.pending) {
                    if (patch->versionBefore != version || version == key.ledgerVersion)
                        break;
                    patches.push_back(patch);
                    version = patch->versionAfter;
                }
                if (version == key.ledgerVersion && !patches.empty())
                    base = entry.snapshot;
                else
                    patches.clear();
            }
        }
        ++(base ? m_counters.patched : m_counters.read);
    }
    const auto started = std::chrono::steady_clock::now();
    // The replay runs outside the lock, so other accounts are served meanwhile.
    SnapshotPtr built = base ? patched(sql, *base, account, patches, prices, now) : build(sql, account, prices, now);
    const auto elapsed
        = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    // Only slow replays are worth a line: they tell an operator which accounts are large.
    if (elapsed >= 100)
        log::line("account " + std::to_string(account.id) + " replayed (" + (base ? "patched" : "read") + ", "
                  + std::to_string(built->loaded.trades.size()) + " trades) in " + std::to_string(elapsed) + " ms");
    // store may refuse the result, which is still returned to this caller.
    store(account.id, key, built);
    return built;
}

SnapshotPtr LedgerCache::build(soci::session &sql, const AccountInfo &account, std::int64_t priceVersion,
                               ledger::Instant now)
{
    // Prices are not loaded with the ledger; they come from the shared price table for the codes
    // actually traded.
    LoadedLedger loaded = loadLedger(sql, account, LoadOptions{.prices = false, .details = true});
    std::unordered_set<std::string> codes;
    for (const ledger::Trade &trade : loaded.trades)
        codes.insert(trade.stockCode);
    loaded.prices = m_prices.pricesFor(sql, priceVersion, codes);
    return replay(std::move(loaded), now);
}

SnapshotPtr LedgerCache::patched(soci::session &sql, const LedgerSnapshot &base, const AccountInfo &account,
                                 const std::vector<std::shared_ptr<const LedgerPatch>> &patches,
                                 std::int64_t priceVersion, ledger::Instant now)
{
    // The clone leaves the base snapshot unchanged for anyone still holding it.
    LoadedLedger loaded = base.loaded.clone();
    // The current account row replaces the cloned one.
    loaded.account = account;
    std::unordered_set<std::string> newCodes;
    // Ledger order: instant, then id, as loadLedger reads them.
    const auto tradeBefore = [](const ledger::Trade &a, const ledger::Trade &b) {
        return std::pair(a.tradeTime, a.id) < std::pair(b.tradeTime, b.id);
    };
    const auto transferBefore = [](const ledger::Transfer &a, const ledger::Transfer &b) {
        return std::pair(a.time, a.id) < std::pair(b.time, b.id);
    };
    for (const auto &patch : patches) {
        for (const auto &[id, row] : patch->trades) {
            const auto old = std::find_if(loaded.trades.begin(), loaded.trades.end(),
                                          [id = id](const ledger::Trade &t) { return t.id == id; });
            if (old != loaded.trades.end()) {
                // Details run parallel to trades by index, so the same position is erased from
                // both.
                loaded.details.erase(loaded.details.begin() + (old - loaded.trades.begin()));
                loaded.trades.erase(old);
            }
            // A row that was not found means the trade is gone, so it is only removed.
            if (!row)
                continue;
            const auto at = std::upper_bound(loaded.trades.begin(), loaded.trades.end(), row->trade, tradeBefore);
            // The index is taken from at before trades.insert, which could invalidate at, so
            // details stay aligned with trades in (time, id) order.
            loaded.details.insert(loaded.details.begin() + (at - loaded.trades.begin()),
                                  std::make_shared<const TradeDetails>(row->details));
            loaded.trades.insert(at, row->trade);
            // Only codes absent from this ledger's price table are looked up afterwards, in one
            // call.
            if (!loaded.prices.count(row->trade.stockCode))
                newCodes.insert(row->trade.stockCode);
        }
        for (const auto &[id, row] : patch->transfers) {
            const auto old = std::find_if(loaded.transfers.begin(), loaded.transfers.end(),
                                          [id = id](const ledger::Transfer &t) { return t.id == id; });
            if (old != loaded.transfers.end())
                loaded.transfers.erase(old);
            if (row)
                loaded.transfers.insert(
                    std::upper_bound(loaded.transfers.begin(), loaded.transfers.end(), *row, transferBefore), *row);
        }
    }
    if (!newCodes.empty())
        for (auto &[code, rows] : m_prices.pricesFor(sql, priceVersion, newCodes))
            loaded.prices.emplace(code, std::move(rows));
    return replay(std::move(loaded), now);
}

SnapshotPtr LedgerCache::replay(LoadedLedger loaded, ledger::Instant now)
{
    auto snapshot = std::make_shared<LedgerSnapshot>();
    snapshot->loaded = std::move(loaded);
    ledger::LedgerInput input = snapshot->loaded.input(now);
    // Adjustments and fund records are computed too, for the dashboard lists.
    input.withAdjustments = true;
    input.withFundRecords = true;
    snapshot->report = ledger::computeLedger(input);
    return snapshot;
}

std::shared_ptr<const LoadedLedger> LedgerCache::bookingsAt(soci::session &sql, const AccountInfo &account,
                                                            std::int64_t version, bool details)
{
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_entries.find(account.id);
        // Only the ledger version and initial fund need to match here, since booking checks use no
        // prices.
        if (it != m_entries.end() && it->second.key.ledgerVersion == version
            && it->second.key.initialFund == account.initialFund) {
            const SnapshotPtr &kept = it->second.snapshot;
            // The aliasing pointer exposes only the bookings while keeping the whole snapshot
            // alive.
            return std::shared_ptr<const LoadedLedger>(kept, &kept->loaded);
        }
    }
    return std::make_shared<const LoadedLedger>(loadLedger(sql, account, LoadOptions{.prices = false, .details = details}));
}

LedgerPatch LedgerCache::preparePatch(soci::session &sql, std::int64_t accountId, std::int64_t versionBefore,
                                      const std::vector<std::int64_t> &tradeIds,
                                      const std::vector<std::int64_t> &transferIds)
{
    LedgerPatch patch;
    patch.accountId = accountId;
    patch.versionBefore = versionBefore;
    // If the account row is missing, versionAfter stays -1 and committed ignores the patch.
    long long version = -1;
    const long long id = accountId;
    sql << "SELECT ledger_version FROM accounts WHERE id = :a", soci::use(id), soci::into(version);
    patch.versionAfter = version;
    for (std::int64_t tradeId : tradeIds)
        patch.trades.emplace_back(tradeId, loadTradeRow(sql, tradeId));
    for (std::int64_t transferId : transferIds)
        patch.transfers.emplace_back(transferId, loadTransferRow(sql, transferId));
    return patch;
}

void LedgerCache::committed(LedgerPatch patch)
{
    // A patch with no forward step of version is ignored.
    if (patch.versionBefore < 0 || patch.versionAfter <= patch.versionBefore)
        return;
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(patch.accountId);
    if (it == m_entries.end())
        return;
    Entry &entry = it->second;
    // latest is the version the kept snapshot plus its pending chain reaches. A patch is kept only
    // if it continues that chain exactly, so 7→8 is kept after 6→7 but 6→8 is not.
    const std::int64_t latest = entry.pending.empty() ? entry.key.ledgerVersion : entry.pending.back()->versionAfter;
    // Beyond kMaxPending, patches are dropped; a later read then cannot chain to the asked version
    // and reads the account in full.
    if (patch.versionBefore != latest || entry.pending.size() >= kMaxPending)
        return;
    entry.pending.push_back(std::make_shared<const LedgerPatch>(std::move(patch)));
}

void LedgerCache::store(std::int64_t accountId, const Key &key, SnapshotPtr snapshot)
{
    std::lock_guard lock(m_mutex);
    // The weight is an estimate from row counts plus a fixed 1024 bytes.
    const std::size_t weight = snapshot->loaded.trades.size() * kBytesPerTrade
                               + snapshot->loaded.transfers.size() * kBytesPerTransfer + 1024;
    // A snapshot bigger than the whole budget is not kept at all.
    if (weight > m_byteBudget)
        return;
    std::vector<std::shared_ptr<const LedgerPatch>> pending;
    if (const auto it = m_entries.find(accountId); it != m_entries.end()) {
        // A concurrent build of a newer state may already be here; keep whichever is newer.
        if (it->second.key.ledgerVersion > key.ledgerVersion || it->second.key.priceVersion > key.priceVersion
            || it->second.key.today > key.today)
            return;
        // Writes committed after the stored state still apply to the new one.
        for (auto &patch : it->second.pending)
            if (patch->versionBefore >= key.ledgerVersion)
                pending.push_back(std::move(patch));
        // The old entry's bytes and recency slot are released before room is made for the new one.
        m_heldBytes -= it->second.weight;
        m_recency.erase(it->second.recency);
        m_entries.erase(it);
    }
    // The old entry is already gone and the new weight fits the budget, so evicting every other
    // account always makes room.
    makeRoom(weight, accountId);
    m_recency.push_front(accountId);
    m_entries.emplace(accountId, Entry{key, std::move(snapshot), std::move(pending), weight, m_recency.begin()});
    m_heldBytes += weight;
}

// Evicts from the tail of the recency list, the least recently used accounts first, and never
// evicts keep. It returns whether extra now fits.
bool LedgerCache::makeRoom(std::size_t extra, std::int64_t keep)
{
    const auto kept = m_entries.find(keep);
    if (extra + (kept == m_entries.end() ? 0 : kept->second.weight) > m_byteBudget)
        return false; // would not fit even alone: drop nobody for it
    auto it = m_recency.end();
    while (m_heldBytes + extra > m_byteBudget && it != m_recency.begin()) {
        --it;
        if (*it == keep)
            continue;
        const auto victim = m_entries.find(*it);
        m_heldBytes -= victim->second.weight;
        m_entries.erase(victim);
        // erase returns the element after the removed one, and the next decrement moves on to the
        // one before it.
        it = m_recency.erase(it);
    }
    return m_heldBytes + extra <= m_byteBudget;
}

std::shared_ptr<const std::string> LedgerCache::keptAnswer(const SnapshotPtr &snapshot, std::int64_t accountId,
                                                           std::string_view list,
                                                           const std::function<std::string()> &write)
{
    {
        // Each snapshot's kept answers have their own mutex, so a lookup does not take the cache
        // lock.
        std::lock_guard lock(snapshot->answersMutex);
        if (const auto it = snapshot->answers.find(list); it != snapshot->answers.end())
            return it->second;
    }
    // The list is written outside both locks. Two callers may write the same list; emplace keeps
    // the first, and its bytes are counted once.
    auto answer = std::make_shared<const std::string>(write());
    std::lock_guard lock(m_mutex);
    const auto entry = m_entries.find(accountId);
    // Kept only with the snapshot the cache still holds for the account, and only within budget.
    if (entry == m_entries.end() || entry->second.snapshot != snapshot || !makeRoom(answer->size(), accountId))
        return answer;
    std::lock_guard answersLock(snapshot->answersMutex);
    // The answer's size is added to the entry's weight, so evicting the account releases it too.
    if (snapshot->answers.emplace(std::string(list), answer).second) {
        entry->second.weight += answer->size();
        m_heldBytes += answer->size();
    }
    return answer;
}

LedgerCache::Counters LedgerCache::counters() const
{
    std::lock_guard lock(m_mutex);
    return m_counters;
}

std::size_t LedgerCache::heldBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_heldBytes;
}

} // namespace brindlow::service::ledgerapi

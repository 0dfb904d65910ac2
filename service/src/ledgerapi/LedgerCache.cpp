#include "ledgerapi/LedgerCache.h"

#include "ledgerapi/BulkRead.h"

#include "ledger/time.h"

#include <algorithm>
#include <vector>

namespace brindlow::service::ledgerapi {

ledger::PriceTable PriceCache::pricesFor(soci::session &sql, std::int64_t version,
                                         const std::unordered_set<std::string> &codes)
{
    std::vector<std::string> missing;
    ledger::PriceTable table;
    {
        std::lock_guard lock(m_mutex);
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
    for (const std::string &code : missing)
        read[code];
    for (const std::string &wanted : missing) {
        auto &rows = read[wanted];
        bulkRead(sql,
                 "SELECT date_key, CAST(close AS BIGINT), CAST(prev_close AS BIGINT) FROM daily_prices "
                 "WHERE code = :p ORDER BY date_key",
                 wanted, [&rows](const BulkRow &row) {
                     rows.push_back(ledger::DailyClose{int(row.integer(0)), row.integer(1), row.integer(2)});
                 });
    }

    std::lock_guard lock(m_mutex);
    const bool keep = version == m_version;
    for (auto &[wantedCode, rows] : read) {
        if (!rows.empty())
            table.emplace(wantedCode, rows);
        if (keep) {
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
    return ind == soci::i_ok ? version : 0;
}

SnapshotPtr LedgerCache::snapshot(soci::session &sql, const AccountInfo &account, ledger::Instant now)
{
    const std::int64_t prices = priceVersion(sql);
    const Key key{account.ledgerVersion, prices, ledger::shanghaiDay(now), account.initialFund, account.createTime,
                  account.accountName};
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_entries.find(account.id);
        if (it != m_entries.end() && it->second.key == key) {
            m_recency.splice(m_recency.begin(), m_recency, it->second.recency);
            return it->second.snapshot;
        }
    }
    SnapshotPtr built = build(sql, account, prices, now);
    store(account.id, key, built);
    return built;
}

SnapshotPtr LedgerCache::build(soci::session &sql, const AccountInfo &account, std::int64_t priceVersion,
                               ledger::Instant now)
{
    auto snapshot = std::make_shared<LedgerSnapshot>();
    snapshot->loaded = loadLedger(sql, account, LoadOptions{.prices = false, .details = true});
    std::unordered_set<std::string> codes;
    for (const ledger::Trade &trade : snapshot->loaded.trades)
        codes.insert(trade.stockCode);
    snapshot->loaded.prices = m_prices.pricesFor(sql, priceVersion, codes);
    ledger::LedgerInput input = snapshot->loaded.input(now);
    input.withAdjustments = true;
    input.withFundRecords = true;
    snapshot->report = ledger::computeLedger(input);
    return snapshot;
}

void LedgerCache::store(std::int64_t accountId, const Key &key, SnapshotPtr snapshot)
{
    std::lock_guard lock(m_mutex);
    const std::size_t weight = snapshot->loaded.trades.size() * kBytesPerTrade
                               + snapshot->loaded.transfers.size() * kBytesPerTransfer + 1024;
    if (weight > m_byteBudget)
        return;
    if (const auto it = m_entries.find(accountId); it != m_entries.end()) {
        // A concurrent build of a newer state may already be here; keep whichever is newer.
        if (it->second.key.ledgerVersion > key.ledgerVersion || it->second.key.priceVersion > key.priceVersion
            || it->second.key.today > key.today)
            return;
        m_heldBytes -= it->second.weight;
        m_recency.erase(it->second.recency);
        m_entries.erase(it);
    }
    makeRoom(weight, accountId);
    m_recency.push_front(accountId);
    m_entries.emplace(accountId, Entry{key, std::move(snapshot), weight, m_recency.begin()});
    m_heldBytes += weight;
}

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
        it = m_recency.erase(it);
    }
    return m_heldBytes + extra <= m_byteBudget;
}

std::shared_ptr<const std::string> LedgerCache::keptAnswer(const SnapshotPtr &snapshot, std::int64_t accountId,
                                                           std::string_view list,
                                                           const std::function<std::string()> &write)
{
    {
        std::lock_guard lock(snapshot->answersMutex);
        if (const auto it = snapshot->answers.find(list); it != snapshot->answers.end())
            return it->second;
    }
    auto answer = std::make_shared<const std::string>(write());
    std::lock_guard lock(m_mutex);
    const auto entry = m_entries.find(accountId);
    // Kept only with the snapshot the cache still holds for the account, and only within budget.
    if (entry == m_entries.end() || entry->second.snapshot != snapshot || !makeRoom(answer->size(), accountId))
        return answer;
    std::lock_guard answersLock(snapshot->answersMutex);
    if (snapshot->answers.emplace(std::string(list), answer).second) {
        entry->second.weight += answer->size();
        m_heldBytes += answer->size();
    }
    return answer;
}

std::size_t LedgerCache::heldBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_heldBytes;
}

} // namespace brindlow::service::ledgerapi

#include "ledgerapi/LedgerCache.h"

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
    // 64-bit columns cast: see loadLedger.
    constexpr std::size_t kBatch = 4096;
    std::vector<std::string> rowCodes(kBatch);
    std::vector<int> dateKeys(kBatch);
    std::vector<long long> closes(kBatch), prevCloses(kBatch);
    std::string code;
    soci::statement st = (sql.prepare << "SELECT code, date_key, CAST(close AS BIGINT), CAST(prev_close AS BIGINT) "
                                         "FROM daily_prices WHERE code = :c ORDER BY date_key",
                          soci::use(code), soci::into(rowCodes), soci::into(dateKeys), soci::into(closes),
                          soci::into(prevCloses));
    for (const std::string &wanted : missing) {
        code = wanted;
        auto &rows = read[wanted];
        rowCodes.resize(kBatch);
        dateKeys.resize(kBatch);
        closes.resize(kBatch);
        prevCloses.resize(kBatch);
        st.execute(false);
        while (st.fetch()) {
            for (std::size_t i = 0; i < dateKeys.size(); ++i)
                rows.push_back(ledger::DailyClose{dateKeys[i], closes[i], prevCloses[i]});
            rowCodes.resize(kBatch);
            dateKeys.resize(kBatch);
            closes.resize(kBatch);
            prevCloses.resize(kBatch);
        }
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
    const std::size_t size = snapshot->loaded.trades.size() + snapshot->loaded.transfers.size() + 1;
    if (size > m_tradeBudget)
        return;
    if (const auto it = m_entries.find(accountId); it != m_entries.end()) {
        // A concurrent build of a newer state may already be here; keep whichever is newer.
        if (it->second.key.ledgerVersion > key.ledgerVersion || it->second.key.priceVersion > key.priceVersion
            || it->second.key.today > key.today)
            return;
        m_heldTrades -= it->second.snapshot->loaded.trades.size() + it->second.snapshot->loaded.transfers.size() + 1;
        m_recency.erase(it->second.recency);
        m_entries.erase(it);
    }
    while (m_heldTrades + size > m_tradeBudget && !m_recency.empty()) {
        const std::int64_t oldest = m_recency.back();
        const auto victim = m_entries.find(oldest);
        m_heldTrades -= victim->second.snapshot->loaded.trades.size() + victim->second.snapshot->loaded.transfers.size()
                        + 1;
        m_entries.erase(victim);
        m_recency.pop_back();
    }
    m_recency.push_front(accountId);
    m_entries.emplace(accountId, Entry{key, std::move(snapshot), m_recency.begin()});
    m_heldTrades += size;
}

std::size_t LedgerCache::heldTrades() const
{
    std::lock_guard lock(m_mutex);
    return m_heldTrades;
}

} // namespace brindlow::service::ledgerapi

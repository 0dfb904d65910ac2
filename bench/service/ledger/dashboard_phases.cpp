// Where a dashboard request on a large account spends its time when nothing is kept in memory
// yet: loading the bookings (with and without the trade details), reading the closing prices,
// the full replay, and writing each list's JSON, each timed apart (CPU and wall, median of RUNS).
// With the ledger cache, a request pays these once per change of the account; later requests
// only send the kept answer.
//   brindlow-bench-dashboard-phases DATABASE_URL_OR_FILE USER_ID ACCOUNT_ID [RUNS]

#include "Database.h"
#include "dashboard/DashboardJson.h"
#include "ledgerapi/LedgerCache.h"
#include "ledgerapi/LedgerLoader.h"

#include "ledger/series.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

using namespace brindlow::service;

namespace {

// The wall-clock and CPU time of one run, both in milliseconds.
struct Timing {
    double wallMs = 0;
    double cpuMs = 0;
};

// Runs f once, between a steady_clock reading for wall time and a std::clock reading for CPU time;
// CPU ticks become milliseconds through CLOCKS_PER_SEC, e.g. 25000 ticks at 1000000 per second
// give 25 ms.
template <class F>
Timing timed(F&& f)
{
    const auto wall0 = std::chrono::steady_clock::now();
    const std::clock_t cpu0 = std::clock();
    f();
    Timing t;
    t.cpuMs = double(std::clock() - cpu0) * 1000.0 / CLOCKS_PER_SEC;
    t.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall0).count();
    return t;
}

// Sorts its own copy by CPU time alone and returns the whole run at the middle index, so the wall
// time printed is that run's, not a median of its own; with 3 runs index 1 is taken, with 4 runs
// index 2.
Timing median(std::vector<Timing> v)
{
    std::sort(v.begin(), v.end(), [](auto& a, auto& b) { return a.cpuMs < b.cpuMs; });
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // The database, user and account are required; a missing one prints the usage and exits with
    // 2.
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s DATABASE USER_ID ACCOUNT_ID [RUNS]\n", argv[0]);
        return 2;
    }
    Database db(argv[1], 1);
    const std::int64_t userId = std::stoll(argv[2]);
    const std::int64_t accountId = std::stoll(argv[3]);
    // Each phase is repeated RUNS times, 3 when not given.
    const int runs = argc > 4 ? std::stoi(argv[4]) : 3;
    const dashboard::Owner owner{userId, accountId};
    // Milliseconds since the epoch, taken once so every replay run computes the ledger for the
    // same moment.
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();

    std::printf("%-28s %22s %10s\n", "phase", "cpu / wall ms", "bytes");
    // Prints the median run of a phase; phases that produce no output pass 0 bytes.
    auto report = [](const char* name, const std::vector<Timing>& t, std::size_t bytes) {
        const Timing m = median(t);
        std::printf("%-28s %10.1f / %9.1f %10zu\n", name, m.cpuMs, m.wallMs, bytes);
    };

    // One ledger shared by the phases in order: the full load overwrites the lean one, the price
    // phase reads the trades it left and stores prices into it, and the replay reads both, so the
    // phases cannot be reordered.
    ledgerapi::LoadedLedger loaded;
    std::vector<Timing> lean, full, prices, replay;
    ledger::LedgerReport computed;
    for (int i = 0; i < runs; ++i) {
        lean.push_back(timed([&] {
            loaded = ledgerapi::loadOwnedLedger(db, userId, accountId, {.prices = false, .details = false});
        }));
        full.push_back(timed([&] {
            loaded = ledgerapi::loadOwnedLedger(db, userId, accountId, {.prices = false, .details = true});
        }));
        prices.push_back(timed([&] {
            // A new price cache each run, so no run finds prices kept by an earlier one.
            ledgerapi::PriceCache cache;
            // The set holds each stock code once, however many trades it has.
            std::unordered_set<std::string> codes;
            for (const auto& trade : loaded.trades)
                codes.insert(trade.stockCode);
            // The price version and the prices are read through the same session inside one
            // database read.
            loaded.prices = db.read([&](soci::session& sql) {
                return cache.pricesFor(sql, ledgerapi::LedgerCache::priceVersion(sql), codes);
            });
        }));
        replay.push_back(timed([&] {
            // Both optional lists are turned on so that the computed report holds everything the
            // JSON writers below read.
            ledger::LedgerInput input = loaded.input(now);
            input.withAdjustments = true;
            input.withFundRecords = true;
            computed = ledger::computeLedger(input);
        }));
    }
    report("load bookings", lean, 0);
    report("load bookings with details", full, 0);
    report("read prices (nothing kept)", prices, 0);
    report("replay with every list", replay, 0);
    // What applying a write to a kept replay costs besides the replay: copying it.
    std::vector<Timing> copies;
    // The copy is declared outside the timed lambda, so only the clone is measured and its
    // destruction happens after the clock stops.
    for (int i = 0; i < runs; ++i) {
        ledgerapi::LoadedLedger copy;
        copies.push_back(timed([&] { copy = loaded.clone(); }));
    }
    report("copy of a kept replay", copies, 0);

    // Each writer returns the size of the JSON it built, so the table shows how large each list's
    // answer is next to its cost.
    const std::vector<std::pair<const char*, std::function<std::size_t()>>> lists = {
        {"json positions", [&] { return dashboard::positionsJson(computed, loaded, owner).size(); }},
        {"json closedPositions", [&] { return dashboard::closedPositionsJson(computed, loaded, owner).size(); }},
        {"json fundRecords", [&] { return dashboard::fundRecordsJson(computed, loaded, owner).size(); }},
        {"json adjustments", [&] { return dashboard::adjustmentsJson(computed, loaded, owner).size(); }},
        {"json statistics+calendar", [&] {
             // Statistics and the calendar are serialised with dump() and their sizes added as one
             // row.
             return dashboard::statisticsJson(computed.statistics).dump().size()
                 + dashboard::calendarJson(
                       ledger::profitCalendar(computed.series, 2023, 6, ledger::CalendarView::Day, computed.today))
                       .dump()
                       .size();
         }},
    };
    // Bytes come from the last run; every run writes from the same report, so its size is
    // representative.
    for (const auto& [name, write] : lists) {
        std::vector<Timing> t;
        std::size_t bytes = 0;
        for (int i = 0; i < runs; ++i)
            t.push_back(timed([&] { bytes = write(); }));
        report(name, t, bytes);
    }
    return 0;
}

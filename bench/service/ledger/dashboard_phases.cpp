// Where a dashboard request spends its time on a large account: loading the rows, the ledger's
// replay and writing the JSON, each timed apart (CPU and wall), for the options each endpoint uses.
// The details the lists show (indicators, remarks) are read afterwards for the listed trades only
// and are not part of these figures.
//   brindlow-bench-dashboard-phases DATABASE_URL_OR_FILE USER_ID ACCOUNT_ID [RUNS]

#include "Database.h"
#include "dashboard/DashboardJson.h"
#include "ledgerapi/LedgerLoader.h"

#include "ledger/series.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

using namespace brindlow::service;

namespace {

struct Timing {
    double wallMs = 0;
    double cpuMs = 0;
};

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

struct Case {
    const char* name;
    ledgerapi::LoadOptions load;
    bool adjustments;
    bool fundRecords;
    std::function<std::size_t(const ledger::LedgerReport&, const ledgerapi::LoadedLedger&, const dashboard::Owner&)>
        write;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s DATABASE USER_ID ACCOUNT_ID [RUNS]\n", argv[0]);
        return 2;
    }
    Database db(argv[1], 1);
    const std::int64_t userId = std::stoll(argv[2]);
    const std::int64_t accountId = std::stoll(argv[3]);
    const int runs = argc > 4 ? std::stoi(argv[4]) : 3;
    const dashboard::Owner owner{userId, accountId};
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();

    const std::vector<Case> cases = {
        {"positions", {true, false}, false, false,
         [](auto& r, auto& l, auto& o) { return dashboard::positionsJson(r, l, o).size(); }},
        {"closedPositions", {true, false}, false, false,
         [](auto& r, auto& l, auto& o) { return dashboard::closedPositionsJson(r, l, o).size(); }},
        {"fundRecords", {false, false}, false, true,
         [](auto& r, auto& l, auto& o) { return dashboard::fundRecordsJson(r, l, o).size(); }},
        {"adjustments", {false, false}, true, false,
         [](auto& r, auto& l, auto& o) { return dashboard::adjustmentsJson(r, l, o).size(); }},
        {"statistics/calendar", {true, false}, false, false,
         [](auto& r, auto&, auto&) {
             return dashboard::statisticsJson(r.statistics).dump().size()
                 + dashboard::calendarJson(ledger::profitCalendar(r.series, 2023, 6, ledger::CalendarView::Day,
                                                                  r.today))
                       .dump()
                       .size();
         }},
    };

    std::printf("%-20s %22s %22s %22s %10s\n", "endpoint", "load cpu/wall ms", "compute cpu/wall ms",
                "json cpu/wall ms", "bytes");
    for (const Case& c : cases) {
        std::vector<Timing> load, compute, json;
        std::size_t bytes = 0;
        for (int i = 0; i < runs; ++i) {
            ledgerapi::LoadedLedger loaded;
            ledger::LedgerReport report;
            load.push_back(timed([&] { loaded = ledgerapi::loadOwnedLedger(db, userId, accountId, c.load); }));
            compute.push_back(timed([&] {
                ledger::LedgerInput input = loaded.input(now);
                input.withAdjustments = c.adjustments;
                input.withFundRecords = c.fundRecords;
                report = ledger::computeLedger(input);
            }));
            json.push_back(timed([&] { bytes = c.write(report, loaded, owner); }));
        }
        auto median = [](std::vector<Timing> v) {
            std::sort(v.begin(), v.end(), [](auto& a, auto& b) { return a.cpuMs < b.cpuMs; });
            return v[v.size() / 2];
        };
        const Timing l = median(load), k = median(compute), j = median(json);
        std::printf("%-20s %10.1f / %9.1f %10.1f / %9.1f %10.1f / %9.1f %10zu\n", c.name, l.cpuMs, l.wallMs, k.cpuMs,
                    k.wallMs, j.cpuMs, j.wallMs, bytes);
    }
    return 0;
}

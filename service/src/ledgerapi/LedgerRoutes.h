#pragma once

#include <string>
#include <string_view>

namespace httplib {
class Server;
}

namespace brindlow::service {

class Database;
class Router;
struct ServiceContext;
struct Settings;

namespace ledgerapi {

// Everything the ledger answers: stocks and prices, fee calculation, trade entry and transfers,
// the trade-record family with its export and download, trading conditions and review diaries.
// Seeds the stock table on first start. Exports are written under <dataDir>/exports.
void registerLedgerRoutes(Router &router, httplib::Server &http, ServiceContext &service, const std::string &dataDir);

// Adds the stocks shipped with the service that the table does not hold yet.
void seedStocks(Database &db);

struct ImportSummary
{
    long long imported = 0;
    long long skipped = 0; // lines refused, each reported on the error stream
};
// CSV "code,name[,industry]" (stocks) and "code,date,close[,prev_close]" (prices); see
// docs/service.md. A first line whose first field is "code" is a header.
ImportSummary importStocksCsv(Database &db, std::string_view csv, std::string &report);
ImportSummary importPricesCsv(Database &db, std::string_view csv, std::string &report);

// `brindlow-server import-stocks FILE` / `import-prices FILE`: opens the configured database,
// migrates it and imports the file. Answers the process exit status.
int runImportCommand(const std::string &command, const std::string &file, const Settings &settings);

} // namespace ledgerapi
} // namespace brindlow::service

/*
 * Seeds the stock table, then registers each ledger route family; only the trade-record family
 * also receives the HTTP server, the service context and the data directory.
 */
#include "ledgerapi/LedgerRoutes.h"

#include "Router.h"
#include "ledgerapi/Families.h"

namespace brindlow::service::ledgerapi {

void registerLedgerRoutes(Router &router, httplib::Server &http, ServiceContext &service, const std::string &dataDir)
{
    seedStocks(service.db);
    registerStockRoutes(router);
    registerEntryRoutes(router);
    registerTradeRecordRoutes(router, http, service, dataDir);
    registerConditionRoutes(router);
    registerReviewRoutes(router);
}

} // namespace brindlow::service::ledgerapi

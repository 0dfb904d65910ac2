#pragma once

#include <httplib.h>
#include <string>

namespace brindlow::service {

class Router;
struct ServiceContext;

namespace ledgerapi {

// The route families of the ledger, registered together by registerLedgerRoutes.
void registerStockRoutes(Router &router);
void registerEntryRoutes(Router &router);
void registerTradeRecordRoutes(Router &router, httplib::Server &http, ServiceContext &service,
                               const std::string &dataDir);
void registerConditionRoutes(Router &router);
void registerReviewRoutes(Router &router);

} // namespace ledgerapi
} // namespace brindlow::service

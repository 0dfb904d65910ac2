#pragma once

namespace httplib {
class Server;
}

namespace brindlow::service {

class Router;
struct ServiceContext;

namespace dashboard {

// The dashboard's read endpoints: open and closed positions, the trades of one stock, fund
// records, adjustments, the profit series, review diaries, the account statistics and the profit
// calendar. Every figure is computed from the account's bookings on each request; another user's
// account answers as a missing one. The per-trade lists are served beside the Router so that
// their JSON is written once, straight into the answer.
void registerDashboardRoutes(Router& router, httplib::Server& http, ServiceContext& service);

} // namespace dashboard
} // namespace brindlow::service

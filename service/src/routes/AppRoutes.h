#pragma once

namespace brindlow::service {

class Router;

// GET /health and GET /app/version.
void registerAppRoutes(Router& router);

} // namespace brindlow::service

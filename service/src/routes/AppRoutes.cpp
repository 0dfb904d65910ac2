/*
 * Registers two open GET routes: a health check that answers its status with the built-in service
 * version, and the minimum client version taken from the service settings.
 */
#include "routes/AppRoutes.h"

#include "Router.h"

namespace brindlow::service {

void registerAppRoutes(Router& router)
{
    router.get("/health", Access::open, [](RequestContext&) -> Reply {
        return nlohmann::json{{"status", "ok"}, {"version", BRINDLOW_SERVICE_VERSION}};
    });
    router.get("/app/version", Access::open, [](RequestContext& ctx) -> Reply {
        return nlohmann::json{{"minRequiredVersion", ctx.service().settings.minClientVersion}};
    });
}

} // namespace brindlow::service

#pragma once

namespace brindlow::service {

class Router;

// The /account/ and /api-account/ family: list, create, edit, delete, batch status change and the
// fee comparison. Only an account's owner sees or changes it.
void registerAccountRoutes(Router& router);

} // namespace brindlow::service

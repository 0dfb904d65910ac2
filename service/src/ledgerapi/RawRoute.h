#pragma once

#include "ServiceContext.h"
#include "UserStore.h"

#include <functional>
#include <httplib.h>
#include <nlohmann/json.hpp>

namespace brindlow::service::ledgerapi {

// A route served beside the Router for the two answers it cannot give: an envelope with a key
// next to "data" (the trade list's "total") and a file download. The bearer token is checked
// exactly as the Router does; refusals are envelopes as everywhere else.
using RawHandler = std::function<void(const httplib::Request &, httplib::Response &, const UserRow &)>;

httplib::Server::Handler signedInRawRoute(ServiceContext &service, RawHandler handler);

// The envelope with HTTP 200, as the Router answers.
void answerEnvelope(httplib::Response &response, const nlohmann::json &envelope);

} // namespace brindlow::service::ledgerapi

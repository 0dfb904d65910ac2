#pragma once

#include "ApiError.h"
#include "JsonBody.h"
#include "ServiceContext.h"
#include "UserStore.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

namespace brindlow::service {

enum class Access { open, signedIn };

// One request as a handler sees it.
class RequestContext {
public:
    RequestContext(const httplib::Request& request, ServiceContext& service);

    const httplib::Request& request() const { return m_request; }
    ServiceContext& service() const { return m_service; }
    // The JSON object body; refuses a missing or malformed body with 400.
    const JsonBody& body();
    // The signed-in user; only on routes with Access::signedIn.
    const UserRow& user() const;
    std::string clientAddress() const { return m_request.remote_addr; }

private:
    friend class Router;
    const httplib::Request& m_request;
    ServiceContext& m_service;
    std::optional<JsonBody> m_body;
    std::optional<UserRow> m_user;
};

// What a handler answers on success: the envelope's data (and its message).
struct Reply {
    Reply(nlohmann::json value = nullptr) : data(std::move(value)) {}
    Reply(nlohmann::json value, std::string message) : data(std::move(value)), msg(std::move(message)) {}
    nlohmann::json data;
    std::string msg = Msg::ok;
};

using Handler = std::function<Reply(RequestContext&)>;

// Registers a resource family's routes under the API prefix. Every handled request is answered
// with HTTP 200 and the envelope; an ApiError becomes its code and message, anything else 500
// with the detail in the log only.
class Router {
public:
    Router(httplib::Server& server, ServiceContext& service, std::string prefix = "/api-trade");

    void get(const std::string& path, Access access, Handler handler);
    void post(const std::string& path, Access access, Handler handler);
    void put(const std::string& path, Access access, Handler handler);
    void del(const std::string& path, Access access, Handler handler);

    ServiceContext& service() const { return m_service; }

private:
    httplib::Server::Handler wrap(Access access, Handler handler);
    static void authenticate(ServiceContext& service, RequestContext& context);

    httplib::Server& m_server;
    ServiceContext& m_service;
    std::string m_prefix;
};

// The envelope code of the request being answered on this thread, for the request log.
int& currentEnvelopeCode();

} // namespace brindlow::service

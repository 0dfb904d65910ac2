/*
 * Registers handlers with the httplib server under a path prefix and wraps each one so every
 * request runs the same way: build a RequestContext, authenticate the bearer token when the route
 * needs a signed-in user, call the handler, and turn its Reply or any exception into a JSON
 * envelope sent with HTTP 200. RequestContext parses the body lazily and holds the user that only
 * authenticate fills in. After each answer, wrap stores the envelope code in a per-thread slot so
 * a logger running later on the same thread can read it.
 */
#include "Router.h"

#include "Log.h"

namespace brindlow::service {

// The value is thread_local, so each worker thread keeps its own. The server's pre-routing hook
// resets it to 0, and wrap or the error handler sets it before the logger reads it.
int& currentEnvelopeCode()
{
    thread_local int code = 0;
    return code;
}

RequestContext::RequestContext(const httplib::Request& request, ServiceContext& service)
    : m_request(request)
    , m_service(service)
{
}

// The body is parsed only on the first call and the cached object is returned after that. If parse
// throws, m_body stays empty, so a later call parses again.
const JsonBody& RequestContext::body()
{
    if (!m_body)
        m_body = JsonBody::parse(m_request.body);
    return *m_body;
}

// Only Router::authenticate sets m_user. Calling this on an open route throws logic_error, which
// is not an ApiError, so wrap logs it and answers with the internal-error envelope.
const UserRow& RequestContext::user() const
{
    if (!m_user)
        throw std::logic_error("route without Access::signedIn asked for the user");
    return *m_user;
}

Router::Router(httplib::Server& server, ServiceContext& service, std::string prefix)
    : m_server(server)
    , m_service(service)
    , m_prefix(std::move(prefix))
{
}

// The path is joined to the prefix as plain text, so with the default prefix "/user/info" is
// registered as "/api-trade/user/info".
void Router::get(const std::string& path, Access access, Handler handler)
{
    m_server.Get(m_prefix + path, wrap(access, std::move(handler)));
}

void Router::post(const std::string& path, Access access, Handler handler)
{
    m_server.Post(m_prefix + path, wrap(access, std::move(handler)));
}

void Router::put(const std::string& path, Access access, Handler handler)
{
    m_server.Put(m_prefix + path, wrap(access, std::move(handler)));
}

void Router::del(const std::string& path, Access access, Handler handler)
{
    m_server.Delete(m_prefix + path, wrap(access, std::move(handler)));
}

// The header must be "Bearer " followed by at least one more character, so "Bearer " alone fails
// the size test. A token that fails verification for any reason, or whose user id no longer loads,
// is answered with the same sessionExpired message.
void Router::authenticate(ServiceContext& service, RequestContext& context)
{
    const std::string header = context.m_request.get_header_value("Authorization");
    static constexpr std::string_view bearer = "Bearer ";
    if (header.size() <= bearer.size() || header.compare(0, bearer.size(), bearer) != 0)
        throw ApiError(Code::unauthorized, Msg::notSignedIn);
    const VerifiedToken token =
        service.tokens.verify(std::string_view(header).substr(bearer.size()), service.clock.nowSeconds());
    if (token.check != TokenCheck::valid)
        throw ApiError(Code::unauthorized, Msg::sessionExpired);
    auto user =
        service.db.read([&](soci::session& sql) { return UserStore::byIdPrepared(service.db, sql, token.userId); });
    if (!user)
        throw ApiError(Code::unauthorized, Msg::sessionExpired);
    context.m_user = std::move(user);
}

// The lambda holds ServiceContext by reference, so that context must outlive the server. access
// and handler are moved into the lambda.
httplib::Server::Handler Router::wrap(Access access, Handler handler)
{
    // Captures the context, not the router: routers are short-lived registration helpers.
    return [&service = m_service, access, handler = std::move(handler)](const httplib::Request& request,
                                                                        httplib::Response& response) {
        RequestContext context(request, service);
        nlohmann::json answer;
        try {
            // Authentication runs before the handler so that user() works inside handlers of
            // signed-in routes.
            if (access == Access::signedIn)
                authenticate(service, context);
            Reply reply = handler(context);
            answer = envelope(Code::ok, reply.msg, std::move(reply.data));
        } catch (const ApiError& e) {
            answer = envelope(e.code(), e.what());
        } catch (const std::exception& e) {
            // The method, path and exception text go only to the log. The client sees the generic
            // internal message.
            log::line(std::string("error in ") + request.method + " " + request.path + ": " + e.what());
            answer = envelope(Code::internal, Msg::internal);
        }
        // The envelope is expected to carry an integer "code". The request logger reads it back
        // through this slot.
        currentEnvelopeCode() = answer["code"].get<int>();
        response.status = 200;
        // dump(-1) writes compact JSON. The replace error handler substitutes invalid UTF-8 in
        // strings instead of throwing while serialising.
        response.set_content(answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                             "application/json; charset=utf-8");
    };
}

} // namespace brindlow::service

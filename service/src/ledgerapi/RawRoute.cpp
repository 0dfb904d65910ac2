/*
 * Serves routes that answer outside the Router. signedInRawRoute wraps a handler so that it first
 * authenticates the bearer token, then runs, and turns any ApiError or other exception into an
 * HTTP 200 envelope through answerEnvelope.
 */
#include "ledgerapi/RawRoute.h"

#include "ApiError.h"
#include "Log.h"
#include "Router.h"

namespace brindlow::service::ledgerapi {

namespace {

UserRow authenticate(ServiceContext &service, const httplib::Request &request)
{
    const std::string header = request.get_header_value("Authorization");
    static constexpr std::string_view bearer = "Bearer ";
    // A header holding only the prefix, with no token after it, is refused the same way as a
    // missing header.
    if (header.size() <= bearer.size() || header.compare(0, bearer.size(), bearer) != 0)
        throw ApiError(Code::unauthorized, Msg::notSignedIn);
    const VerifiedToken token
        = service.tokens.verify(std::string_view(header).substr(bearer.size()), service.clock.nowSeconds());
    if (token.check != TokenCheck::valid)
        throw ApiError(Code::unauthorized, Msg::sessionExpired);
    // A valid token whose user row is gone counts as an expired session.
    auto user = service.db.read([&](soci::session &sql) { return UserStore::byId(sql, token.userId); });
    if (!user)
        throw ApiError(Code::unauthorized, Msg::sessionExpired);
    return *user;
}

} // namespace

void answerEnvelope(httplib::Response &response, const nlohmann::json &envelope)
{
    // Records the envelope's code, or the internal code when the envelope carries none.
    currentEnvelopeCode() = envelope.value("code", Code::internal);
    response.status = 200;
    response.set_content(envelope.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                         "application/json; charset=utf-8");
}

httplib::Server::Handler signedInRawRoute(ServiceContext &service, RawHandler handler)
{
    return [&service, handler = std::move(handler)](const httplib::Request &request, httplib::Response &response) {
        try {
            const UserRow user = authenticate(service, request);
            handler(request, response, user);
            // A code still 0 after the handler has run is recorded as ok.
            if (currentEnvelopeCode() == 0)
                currentEnvelopeCode() = Code::ok;
        } catch (const ApiError &e) {
            answerEnvelope(response, envelope(e.code(), e.what()));
        } catch (const std::exception &e) {
            log::line(std::string("error in ") + request.method + " " + request.path + ": " + e.what());
            answerEnvelope(response, envelope(Code::internal, Msg::internal));
        }
    };
}

} // namespace brindlow::service::ledgerapi

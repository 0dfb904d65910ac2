/*
 * Test fixture plumbing that starts a server per test and talks to it over HTTP under the
 * "/api-trade" prefix. Every request goes through toAnswer, which keeps the HTTP status and the
 * parsed JSON body. The sign-up helpers chain these calls: request a code, read it from the
 * server's outbox, register or log in, then return the "data" token. db() lazily opens a second
 * handle on the server's own database so tests can count or inspect rows directly. payload reads a
 * token's claims without checking its signature.
 */
#include "ApiTestSupport.h"

#include "Token.h"

::testing::AssertionResult envelopeIs(const char* answerExpr, const char*, const ApiTest::Answer& answer, int code)
{
    // Both conditions must hold, since the service answers errors inside a 200 envelope. The code
    // expression text is not used in the failure message.
    if (answer.status == 200 && answer.code() == code)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << answerExpr << " answered HTTP " << answer.status << " " << answer.body.dump()
                                         << ", expected envelope code " << code;
}

void ApiTest::SetUp()
{
    // The server must be running before the client is built, because the client needs its host and
    // port.
    server.start(options());
    client = std::make_unique<httplib::Client>(server.host(), server.port());
    client->set_read_timeout(30, 0);
}

void ApiTest::TearDown()
{
    // The client and the direct database handle are released before the server stops, so nothing
    // stays connected to it.
    client.reset();
    m_db.reset();
    server.stop();
}

namespace {

ApiTest::Answer toAnswer(const httplib::Result& result)
{
    ApiTest::Answer answer;
    // On a transport failure, status stays 0 and the body stays null. A body that is not JSON
    // becomes a discarded value instead of throwing.
    if (!result)
        return answer;
    answer.status = result->status;
    answer.body = nlohmann::json::parse(result->body, nullptr, false);
    return answer;
}

httplib::Headers headersFor(const std::string& token)
{
    httplib::Headers headers;
    // An empty token sends no Authorization header, which is how tests reach routes as a
    // signed-out caller.
    if (!token.empty())
        headers.emplace("Authorization", "Bearer " + token);
    return headers;
}

} // namespace

ApiTest::Answer ApiTest::post(const std::string& path, const nlohmann::json& body, const std::string& token)
{
    return postRaw(path, body.dump(), token);
}

// The body goes out verbatim, so tests can send malformed or oversized JSON that post() could not
// produce.
ApiTest::Answer ApiTest::postRaw(const std::string& path, const std::string& body, const std::string& token)
{
    return toAnswer(client->Post(("/api-trade" + path).c_str(), headersFor(token), body,
                                 "application/json;charset=UTF-8"));
}

ApiTest::Answer ApiTest::get(const std::string& path, const std::string& token)
{
    return toAnswer(client->Get(("/api-trade" + path).c_str(), headersFor(token)));
}

ApiTest::Answer ApiTest::put(const std::string& path, const nlohmann::json& body, const std::string& token)
{
    return toAnswer(client->Put(("/api-trade" + path).c_str(), headersFor(token), body.dump(),
                                "application/json;charset=UTF-8"));
}

ApiTest::Answer ApiTest::del(const std::string& path, const std::string& token)
{
    return toAnswer(client->Delete(("/api-trade" + path).c_str(), headersFor(token)));
}

// httplib encodes the params into the query string of the GET.
ApiTest::Answer ApiTest::getQuery(const std::string& path, const httplib::Params& query, const std::string& token)
{
    return toAnswer(client->Get(("/api-trade" + path).c_str(), query, headersFor(token)));
}

std::string ApiTest::smsCode(const std::string& phone, const std::string& type)
{
    const Answer sent = post("/user/send-sms-code", {{"phone", phone}, {"type", type}});
    EXPECT_EQ(sent.code(), 200) << sent.body.dump();
    // A failed send is recorded as a test failure, but the helper carries on and returns an empty
    // code if the outbox holds none.
    return server.latestCode(phone).value_or("");
}

std::string ApiTest::emailCode(const std::string& email, const std::string& token)
{
    const Answer sent = post("/user/send-email-code", {{"email", email}}, token);
    EXPECT_EQ(sent.code(), 200) << sent.body.dump();
    return server.latestCode(email).value_or("");
}

std::string ApiTest::registerPhone(const std::string& phone, const std::string& password)
{
    const std::string code = smsCode(phone, "register");
    const Answer answer = post("/user/register",
                               {{"phone", phone}, {"code", code}, {"password", password}, {"confirmPassword", password}});
    EXPECT_EQ(answer.code(), 200) << answer.body.dump();
    // Returns the token from "data", or an empty string when the envelope has none.
    return answer.body.value("data", std::string());
}

std::string ApiTest::registerEmail(const std::string& email, const std::string& password)
{
    const Answer answer =
        post("/user/registerByEmail", {{"email", email}, {"password", password}, {"confirmPassword", password}});
    EXPECT_EQ(answer.code(), 200) << answer.body.dump();
    return answer.body.value("data", std::string());
}

std::string ApiTest::login(const std::string& account, const std::string& password)
{
    const Answer answer = post("/user/login", {{"account", account}, {"password", password}});
    EXPECT_EQ(answer.code(), 200) << answer.body.dump();
    return answer.body.value("data", std::string());
}

brindlow::service::Database& ApiTest::db()
{
    // Opened once per test on first use. It targets the server's configured URL, or else the
    // SQLite file brindlow.db in its data directory.
    if (!m_db) {
        const std::string url =
            server.databaseUrl().empty() ? "sqlite:" + server.dataDir() + "/brindlow.db" : server.databaseUrl();
        m_db = std::make_unique<brindlow::service::Database>(url, 1);
    }
    return *m_db;
}

long long ApiTest::count(const std::string& sql)
{
    return db().read([&](soci::session& session) {
        long long n = 0;
        // The SQL must yield exactly one integer column. The text is run as given, so callers
        // build it themselves.
        session << sql, soci::into(n);
        return n;
    });
}

nlohmann::json ApiTest::payload(const std::string& token)
{
    // Takes the segment between the first two dots. For "h.p.s", first is 1 and second is 3, so
    // substr(2, 1) yields "p".
    const auto first = token.find('.');
    const auto second = token.find('.', first + 1);
    if (first == std::string::npos || second == std::string::npos)
        return nullptr;
    const auto decoded = brindlow::service::base64UrlDecode(token.substr(first + 1, second - first - 1));
    // A segment that fails to decode gives null; a decoded segment that is not JSON gives a
    // discarded value.
    return decoded ? nlohmann::json::parse(*decoded, nullptr, false) : nlohmann::json();
}

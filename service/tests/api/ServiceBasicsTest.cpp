/*
 * Checks service-wide behaviour that no single route owns: health and version answers, 404
 * envelopes, body-size limits, request logging, refusing a newer database schema, and POSTs
 * without body framing. The ServiceBasics fixture starts the server with a minimum client version
 * and a 4096-byte body limit. It also reads the server's log file to pick out request lines. One
 * test drives two TestServer instances by hand to share a database, and another talks raw TCP to
 * send a request httplib would frame differently.
 */
#include "ApiTestSupport.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using brindlow::testing::TestServerOptions;

namespace {

class ServiceBasics : public ApiTest {
protected:
    TestServerOptions options() const override
    {
        TestServerOptions o;
        // The version is echoed by /app/version. The 4096-byte limit makes the 8192-byte body in
        // the oversize test too large.
        o.extraArgs = {"--min-client-version", "1.2.3", "--max-body-bytes", "4096"};
        return o;
    }

    std::vector<std::string> requestLogLines() const
    {
        // Keeps only lines for routes under the prefix. Outbox lines and the health probe are
        // dropped, so only the test's own requests are counted.
        std::ifstream in(server.logPath());
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line))
            if (line.find(" /api-trade/") != std::string::npos && line.find("outbox:") == std::string::npos
                && line.find("/api-trade/health") == std::string::npos) // the start-up probe
                lines.push_back(line);
        return lines;
    }
};

} // namespace

TEST_F(ServiceBasics, HealthVersionAndUnknownRoutes)
{
    // Other routes return errors inside a 200 envelope, but unknown routes also carry 404 as the
    // HTTP status.
    EXPECT_ENVELOPE(get("/health"), 200);

    const Answer version = get("/app/version");
    EXPECT_ENVELOPE(version, 200);
    EXPECT_EQ(version.body["data"], nlohmann::json({{"minRequiredVersion", "1.2.3"}}));

    for (const std::string path : {"/no/such/route", "/user/nothing"}) {
        const Answer unknown = get(path);
        EXPECT_EQ(unknown.status, 404) << path;
        EXPECT_EQ(unknown.code(), 404) << path;
        EXPECT_TRUE(unknown.body.contains("msg") && unknown.body.contains("data")) << unknown.body.dump();
    }
    // Sent with the raw client so the "/api-trade" prefix is missing. Paths outside it must not
    // reach the routes.
    const auto outsidePrefix = client->Get("/user/current");
    ASSERT_TRUE(outsidePrefix);
    EXPECT_EQ(outsidePrefix->status, 404);
}

TEST_F(ServiceBasics, OversizedBodyIsRefusedWithAnEnvelope)
{
    // 8192 spaces is twice the configured limit. The refusal still carries an envelope whose code
    // matches the HTTP 413.
    const Answer big = postRaw("/user/login", std::string(8192, ' '));
    EXPECT_EQ(big.status, 413);
    EXPECT_EQ(big.code(), 413);
    EXPECT_ENVELOPE(get("/health"), 200) << "the service keeps answering";
}

TEST_F(ServiceBasics, RequestLogHasOneLinePerRequestAndNoSecrets)
{
    const std::string password = "SecretPw123";
    const std::string code = smsCode("13800000009", "register");
    const Answer registered = post("/user/register", {{"phone", "13800000009"},
                                                      {"code", code},
                                                      {"password", password},
                                                      {"confirmPassword", password}});
    ASSERT_EQ(registered.code(), 200);
    const std::string token = registered.body["data"];
    EXPECT_ENVELOPE(get("/user/current", token), 200);
    // The four requests so far are send-sms-code, register, and current with and without a token.
    // Their log lines are the ones expected below.
    EXPECT_ENVELOPE(get("/user/current"), 401);

    // The service writes a request's line just after answering it.
    auto lines = requestLogLines();
    // Polls for up to 500 × 10 ms, about five seconds, for all four lines to appear.
    for (int i = 0; i < 500 && lines.size() < 4; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        lines = requestLogLines();
    }
    ASSERT_EQ(lines.size(), 4u);
    // Each worker writes its line after the answer has left, so a request's line can land after the next one's.
    const auto logged = [&lines](const std::string& entry) {
        return std::any_of(lines.begin(), lines.end(),
                           [&entry](const std::string& line) { return line.find(entry) != std::string::npos; });
    };
    // The log format is method, path, HTTP status, then envelope code. The signed-out call
    // therefore logs "200 401".
    EXPECT_TRUE(logged("POST /api-trade/user/send-sms-code 200 200 "));
    EXPECT_TRUE(logged("POST /api-trade/user/register 200 200 "));
    EXPECT_TRUE(logged("GET /api-trade/user/current 200 200 "));
    EXPECT_TRUE(logged("GET /api-trade/user/current 200 401 "));
    for (const std::string& line : lines) {
        EXPECT_NE(line.find("ms"), std::string::npos) << "duration missing: " << line;
        EXPECT_EQ(line.find(password), std::string::npos) << line;
        EXPECT_EQ(line.find(code), std::string::npos) << line;
        // Only the part after the last dot is searched, since the token's header and claims
        // segments may appear legitimately.
        EXPECT_EQ(line.find(token.substr(token.rfind('.') + 1)), std::string::npos) << line;
    }
}

TEST(ServiceStart, RefusesADatabaseFromANewerProgram)
{
    brindlow::testing::TestServer first;
    // The data directory is kept so the second server can reuse the same database after the first
    // is set up.
    TestServerOptions keep;
    keep.keepDataDir = true;
    first.start(keep);
    const std::string dataDir = first.dataDir();
    const std::string url = first.databaseUrl().empty() ? "sqlite:" + dataDir + "/brindlow.db" : first.databaseUrl();
    {
        // The handle is scoped so it is closed before the second server starts. The inserted
        // version 999 is far beyond any the program applies.
        brindlow::service::Database db(url, 1);
        db.write([](soci::session& sql) {
            sql << "INSERT INTO schema_migrations (version, name, applied_at) VALUES (999, 'future', 0)";
        });
    }
    // Reuse the same database with a second process: it must refuse to start.
    TestServerOptions again;
    again.databaseUrl = url;
    brindlow::testing::TestServer second;
    try {
        // start() must throw. Reaching the FAIL line means the schema check let a newer database
        // through.
        second.start(again);
        FAIL() << "the service started on a database from a newer program";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("newer than this program"), std::string::npos) << e.what();
    }
    first.stop();
    std::error_code ignored;
    // The kept directory is removed by the test itself once the first server has stopped.
    std::filesystem::remove_all(dataDir, ignored);
}

TEST_F(ServiceBasics, PostWithoutBodyFramingHasAnEmptyBody)
{
    // curl -XPOST without data sends neither Content-Length nor Transfer-Encoding.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(server.port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string request = "POST /api-trade/user/refresh-token HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ASSERT_EQ(::send(fd, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
    std::string response;
    char buffer[4096];
    // Reads until the envelope's closing brace arrives or the peer closes. A server waiting for a
    // body would hang here until it times out.
    while (response.find("}") == std::string::npos) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        response.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // rfind with position 0 is a starts-with check on the status line. A 401 envelope means the
    // empty body was read and the missing token was reported.
    EXPECT_EQ(response.rfind("HTTP/1.1 200", 0), 0u) << response;
    EXPECT_NE(response.find(R"("code":401)"), std::string::npos) << response;
}

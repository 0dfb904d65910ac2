#pragma once

// Starts the real brindlow-server for tests and scripts: a child process on a free loopback port
// with a fresh data directory, and on a fresh PostgreSQL database when BRINDLOW_TEST_PG_URL (or
// BRINDLOW_TEST_PG_URL_FILE, a file holding it) names an administrative connection URL such as
// postgresql://postgres@127.0.0.1:5544/postgres. Plain C++: usable from any test framework.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace brindlow::testing {

struct TestServerOptions {
    // Empty: SQLite in the data directory, or a fresh PostgreSQL database (see above).
    std::string databaseUrl;
    // Extra command-line flags, e.g. {"--min-client-version", "1.2.0"}.
    std::vector<std::string> extraArgs;
    // Tests request several codes for one target in a row; 0 lifts the 60 s resend limit.
    int codeResendSeconds = 0;
    std::chrono::milliseconds startTimeout{15000};
    // Keep the data directory (and its server.log) after stop(); also BRINDLOW_TEST_KEEP=1.
    bool keepDataDir = false;
};

class TestServer {
public:
    TestServer() = default;
    explicit TestServer(const TestServerOptions& options) { start(options); }
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    // Starts the service and waits until /api-trade/health answers. Returns the base URL,
    // "http://127.0.0.1:<port>/api-trade". Throws std::runtime_error when it does not come up.
    std::string start(const TestServerOptions& options = {});
    // SIGTERM, then waits for the process (SIGKILL after a grace period); drops a database it created.
    void stop();
    bool running() const { return m_pid > 0; }

    std::string baseUrl() const;
    std::string host() const { return "127.0.0.1"; }
    int port() const { return m_port; }
    std::string dataDir() const { return m_dataDir; }
    std::string databaseUrl() const { return m_databaseUrl; }
    std::string logPath() const { return m_dataDir + "/server.log"; }

    // The newest verification code sent to a phone or e-mail, read from the outbox.
    std::optional<std::string> latestCode(const std::string& target) const;

    // Where the brindlow-server binary lives (set at build time; BRINDLOW_SERVER_BINARY overrides).
    static std::string serverBinary();

private:
    pid_t m_pid = -1;
    int m_port = 0;
    std::string m_dataDir;
    std::string m_databaseUrl;
    std::string m_adminUrl;     // set when this object created a PostgreSQL database
    std::string m_databaseName; // that database
    bool m_keep = false;
};

} // namespace brindlow::testing

#include "TestServer.h"

#include <httplib.h>
#include <libpq-fe.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace brindlow::testing {

namespace {

std::string envOr(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : fallback;
}

std::string adminPgUrl()
{
    std::string url = envOr("BRINDLOW_TEST_PG_URL", "");
    if (!url.empty())
        return url;
    const std::string file = envOr("BRINDLOW_TEST_PG_URL_FILE", "");
    if (file.empty())
        return {};
    std::ifstream in(file);
    std::getline(in, url);
    if (url.empty())
        throw std::runtime_error("BRINDLOW_TEST_PG_URL_FILE names a file without a URL: " + file);
    return url;
}

void execAdmin(const std::string& adminUrl, const std::string& statement)
{
    PGconn* conn = PQconnectdb(adminUrl.c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        std::string error = PQerrorMessage(conn);
        PQfinish(conn);
        throw std::runtime_error("cannot connect to PostgreSQL: " + error);
    }
    PGresult* result = PQexec(conn, statement.c_str());
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    std::string error = ok ? "" : PQerrorMessage(conn);
    PQclear(result);
    PQfinish(conn);
    if (!ok)
        throw std::runtime_error("PostgreSQL refused '" + statement + "': " + error);
}

std::string withDatabase(const std::string& adminUrl, const std::string& name)
{
    const auto slash = adminUrl.rfind('/');
    if (slash == std::string::npos || slash < adminUrl.find("://") + 3)
        return adminUrl + "/" + name;
    return adminUrl.substr(0, slash + 1) + name;
}

std::string uniqueSuffix()
{
    static std::atomic<int> counter{0};
    std::random_device random;
    std::ostringstream out;
    out << ::getpid() << "_" << counter++ << "_" << (random() % 100000);
    return out.str();
}

} // namespace

std::string TestServer::serverBinary()
{
    return envOr("BRINDLOW_SERVER_BINARY", BRINDLOW_SERVER_BINARY);
}

TestServer::~TestServer()
{
    try {
        stop();
    } catch (...) {
    }
}

std::string TestServer::baseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + "/api-trade";
}

std::string TestServer::start(const TestServerOptions& options)
{
    if (running())
        throw std::logic_error("TestServer already started");
    m_keep = options.keepDataDir || envOr("BRINDLOW_TEST_KEEP", "") == "1";

    std::string pattern = (std::filesystem::temp_directory_path() / "brindlow-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_dataDir = pattern;

    m_databaseUrl = options.databaseUrl;
    if (m_databaseUrl.empty()) {
        const std::string admin = adminPgUrl();
        if (!admin.empty()) {
            m_databaseName = "brindlow_test_" + uniqueSuffix();
            execAdmin(admin, "CREATE DATABASE " + m_databaseName);
            m_adminUrl = admin;
            m_databaseUrl = withDatabase(admin, m_databaseName);
        }
    }

    const std::string portFile = m_dataDir + "/server.port";
    std::vector<std::string> args{serverBinary(),
                                  "--host",
                                  "127.0.0.1",
                                  "--port",
                                  "0",
                                  "--port-file",
                                  portFile,
                                  "--data-dir",
                                  m_dataDir,
                                  "--threads",
                                  "4",
                                  "--code-resend-seconds",
                                  std::to_string(options.codeResendSeconds)};
    if (!m_databaseUrl.empty()) {
        args.push_back("--database");
        args.push_back(m_databaseUrl);
    }
    args.insert(args.end(), options.extraArgs.begin(), options.extraArgs.end());

    const std::string log = logPath();
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd >= 0) {
            ::dup2(fd, STDOUT_FILENO);
            ::dup2(fd, STDERR_FILENO);
            ::close(fd);
        }
        // The server must see SIGTERM even if the test runner blocks it.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        std::fprintf(stderr, "cannot run %s: %s\n", argv[0], std::strerror(errno));
        ::_exit(127);
    }
    m_pid = pid;

    const auto deadline = std::chrono::steady_clock::now() + options.startTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            std::ifstream in(log);
            std::stringstream text;
            text << in.rdbuf();
            throw std::runtime_error("brindlow-server exited during start:\n" + text.str());
        }
        if (m_port == 0) {
            std::ifstream in(portFile);
            int port = 0;
            if (in >> port)
                m_port = port;
        }
        if (m_port != 0) {
            httplib::Client client("127.0.0.1", m_port);
            client.set_connection_timeout(1, 0);
            if (auto res = client.Get("/api-trade/health"); res && res->status == 200)
                return baseUrl();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    stop();
    throw std::runtime_error("brindlow-server did not answer /health in time; see " + log);
}

void TestServer::stop()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        bool exited = false;
        for (int i = 0; i < 500 && !exited; ++i) {
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid)
                exited = true;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!exited) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
        }
        m_pid = -1;
    }
    if (!m_adminUrl.empty()) {
        execAdmin(m_adminUrl, "DROP DATABASE IF EXISTS " + m_databaseName + " WITH (FORCE)");
        m_adminUrl.clear();
    }
    if (!m_dataDir.empty() && !m_keep) {
        std::error_code ignored;
        std::filesystem::remove_all(m_dataDir, ignored);
    }
    m_port = 0;
}

std::optional<std::string> TestServer::latestCode(const std::string& target) const
{
    std::ifstream in(m_dataDir + "/outbox.log");
    std::string line;
    std::optional<std::string> code;
    // time \t channel \t target \t purpose \t code
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        std::string field;
        while (std::getline(split, field, '\t'))
            fields.push_back(field);
        if (fields.size() == 5 && fields[2] == target)
            code = fields[4];
    }
    return code;
}

} // namespace brindlow::testing

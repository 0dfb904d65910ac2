/*
 * Builds the whole service in Server::Impl's constructor, in dependency order: the data directory,
 * the database and its migrations, the token secret, the token signer, verification codes keyed
 * from that secret, code delivery, the ledger cache, a ServiceContext that refers to all of them,
 * then the HTTP or HTTPS server with its hooks and routes. run() binds first; port 0 picks any
 * free port, and the chosen port can be written to a file. It then listens until stop(). The
 * pre-routing hook and the logger share two thread-local values with Router: the request start
 * time and the envelope code.
 */
#include "Server.h"

#include "ApiError.h"
#include "CodeDelivery.h"
#include "Database.h"
#include "Log.h"
#include "Router.h"
#include "ServiceContext.h"
#include "Token.h"
#include "VerificationCodes.h"
#include "ledgerapi/LedgerCache.h"
#include "ledgerapi/LedgerRoutes.h"
#include "accounts/AccountRoutes.h"
#include "dashboard/DashboardRoutes.h"
#include "routes/AppRoutes.h"
#include "routes/UserRoutes.h"

#include <httplib.h>
#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace brindlow::service {

namespace {

// The pre-routing hook stamps this and the logger reads and clears it. A zero value means no stamp
// was taken, and the logger prints "-" instead of a duration.
std::chrono::steady_clock::time_point& requestStart()
{
    thread_local std::chrono::steady_clock::time_point start{};
    return start;
}

// Maps the status that httplib sets before calling the error handler to a fixed message. Any other
// status gets the generic internal message.
const char* errorMessage(int status)
{
    switch (status) {
    case 404:
        return "接口不存在";
    case 413:
        return "请求体过大";
    case 400:
        return "请求格式错误";
    default:
        return Msg::internal;
    }
}

// create_directories throws if the directory cannot be made. chmod then limits the directory to
// its owner.
void makeDataDir(const std::string& dir)
{
    std::filesystem::create_directories(dir);
    ::chmod(dir.c_str(), 0700);
}

} // namespace

// A secret from the settings always wins. Otherwise O_EXCL makes creation atomic: exactly one
// process creates the file and writes 32 random bytes as 64 hex characters. Every other process
// gets EEXIST and reads the existing file instead.
std::string loadOrCreateTokenSecret(const Settings& settings, const std::string& dataDir)
{
    if (!settings.tokenSecret.empty())
        return settings.tokenSecret;
    const std::string path = dataDir + "/token-secret";
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        unsigned char bytes[32];
        randombytes_buf(bytes, sizeof bytes);
        const std::string hex = toHex(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
        const bool ok = ::write(fd, hex.data(), hex.size()) == ssize_t(hex.size()) && ::fsync(fd) == 0;
        ::close(fd);
        // The raw bytes are wiped once their hex form exists, whether or not the write succeeded.
        sodium_memzero(bytes, sizeof bytes);
        if (!ok)
            throw std::runtime_error("cannot write " + path);
        log::line("generated a new token secret in " + path);
        return hex;
    }
    if (errno != EEXIST)
        throw std::runtime_error("cannot create " + path);
    struct stat info{};
    // The 077 mask selects the group and other permission bits. For example, mode 0644 leaves 044
    // set and is refused, while 0600 passes.
    if (::stat(path.c_str(), &info) == 0 && (info.st_mode & 077) != 0)
        throw std::runtime_error(path + " is readable by others; make it mode 0600");
    std::ifstream in(path);
    std::string secret;
    std::getline(in, secret);
    // The first line must have at least 16 characters, the same minimum that TokenSigner enforces.
    if (secret.size() < 16)
        throw std::runtime_error(path + " holds no usable secret");
    return secret;
}

struct Server::Impl {
    // settings is declared before dataDir, so it is already initialised when dataDir reads
    // settings.dataDir.
    Impl(Settings s, const Clock& c)
        : settings(std::move(s))
        , clock(c)
        , dataDir(settings.dataDir.empty() ? defaultDataDir() : settings.dataDir)
    {
        makeDataDir(dataDir);
        const std::string url = settings.databaseUrl.empty() ? dataDir + "/brindlow.db" : settings.databaseUrl;
        log::line("database " + Database::describe(url));
        // The connection pool is sized by settings.threads, the same number as the HTTP worker
        // threads, so each worker can hold one connection.
        db = std::make_unique<Database>(url, std::size_t(settings.threads));
        db->migrate();
        log::line("schema version " + std::to_string(db->schemaVersion()));

        const std::string secret = loadOrCreateTokenSecret(settings, dataDir);
        tokens = std::make_unique<TokenSigner>(secret);
        CodePolicy policy;
        // The interval is converted from seconds to milliseconds in 64-bit arithmetic. The largest
        // allowed value, 3600, becomes 3600000.
        policy.resendIntervalMillis = std::int64_t(settings.codeResendSeconds) * 1000;
        policy.maxSendsPerAddressPerHour = settings.codeSendsPerAddressPerHour;
        // The code key is derived from the token secret by HMAC with a fixed label, so it differs
        // from the key that signs tokens.
        codes = std::make_unique<VerificationCodes>(*db, clock, hmacSha256(secret, "brindlow verification codes"),
                                                    policy);
        delivery = std::make_unique<CodeDelivery>(settings, dataDir);
        // Shifting by 20 turns megabytes into bytes; the default 2048 becomes 2147483648.
        ledgers = std::make_unique<ledgerapi::LedgerCache>(settings.ledgerCacheMegabytes << 20);
        // ServiceContext holds references into the objects above. They are declared before context
        // and http, so they are destroyed after both.
        context = std::make_unique<ServiceContext>(
            ServiceContext{settings, *db, clock, *tokens, *codes, *delivery, *ledgers});

        if (!settings.tlsCert.empty())
            http = std::make_unique<httplib::SSLServer>(settings.tlsCert.c_str(), settings.tlsKey.c_str());
        else
            http = std::make_unique<httplib::Server>();
        // is_valid() is false when the certificate or key cannot be loaded.
        if (!http->is_valid())
            throw std::runtime_error("cannot load the TLS certificate or key");
        configureHttp();
        // The Router is temporary. The wrapped handlers capture only the ServiceContext, not the
        // router.
        Router router(*http, *context);
        registerAppRoutes(router);
        registerUserRoutes(router);
        ledgerapi::registerLedgerRoutes(router, *http, *context, dataDir);
        registerAccountRoutes(router);
        dashboard::registerDashboardRoutes(router, *http, *context);
    }

    void configureHttp()
    {
        // Without it every keep-alive answer waits for the peer's delayed ACK (~40 ms).
        http->set_tcp_nodelay(true);
        // A connection serves at most 1000 requests and is closed after 5 idle seconds. Reads and
        // writes each time out after 15 seconds.
        http->set_keep_alive_max_count(1000);
        http->set_keep_alive_timeout(5);
        http->set_read_timeout(15, 0);
        http->set_write_timeout(15, 0);
        // A larger body is refused by httplib with status 413, which reaches the error handler
        // below.
        http->set_payload_max_length(settings.maxBodyBytes);
        const int threads = settings.threads;
        http->new_task_queue = [threads] { return new httplib::ThreadPool(std::size_t(threads)); };
        http->set_pre_routing_handler([](const httplib::Request& request, httplib::Response&) {
            requestStart() = std::chrono::steady_clock::now();
            // A request with neither Content-Length nor Transfer-Encoding has no body (RFC 9112
            // 6.3). This cpp-httplib would instead read until the peer closes, holding a worker
            // for the whole read time-out; say the length out loud before it reads. The request
            // object itself is not const, only the handler's view of it.
            if (!request.has_header("Content-Length") && !request.has_header("Transfer-Encoding"))
                const_cast<httplib::Request&>(request).set_header("Content-Length", "0");
            // A request that never reaches a wrapped route, such as a 404, logs 0 here unless the
            // error handler overwrites it.
            currentEnvelopeCode() = 0;
            // Unhandled lets httplib go on to normal routing.
            return httplib::Server::HandlerResponse::Unhandled;
        });
        // The HTTP status doubles as the envelope code, so a 404 answers {"code":404,...} with
        // that status's message.
        http->set_error_handler([](const httplib::Request&, httplib::Response& response) {
            const int code = response.status;
            currentEnvelopeCode() = code;
            response.set_content(envelope(code, errorMessage(code)).dump(), "application/json; charset=utf-8");
        });
        http->set_logger([](const httplib::Request& request, const httplib::Response& response) {
            std::ostringstream line;
            line << request.method << ' ' << request.path << ' ' << response.status << ' ' << currentEnvelopeCode();
            auto& start = requestStart();
            if (start.time_since_epoch().count() != 0) {
                const auto micros =
                    std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
                        .count();
                // The duration is truncated to one decimal place. For example, 12345 µs prints as
                // "12.3ms".
                line << ' ' << micros / 1000 << '.' << (micros % 1000) / 100 << "ms";
            } else {
                line << " -";
            }
            // Clearing the stamp keeps the next request on this thread from reusing a stale start
            // time.
            start = {};
            log::line(line.str());
        });
    }

    Settings settings;
    const Clock& clock;
    std::string dataDir;
    std::unique_ptr<Database> db;
    std::unique_ptr<TokenSigner> tokens;
    std::unique_ptr<VerificationCodes> codes;
    std::unique_ptr<CodeDelivery> delivery;
    std::unique_ptr<ledgerapi::LedgerCache> ledgers;
    std::unique_ptr<ServiceContext> context;
    std::unique_ptr<httplib::Server> http;
};

// Everything is built inside Impl's constructor, so any setup failure throws out of this
// constructor.
Server::Server(Settings settings, const Clock& clock)
    : m_impl(std::make_unique<Impl>(std::move(settings), clock))
{
}

Server::~Server() = default;

bool Server::run()
{
    auto& impl = *m_impl;
    int port = impl.settings.port;
    // bind_to_any_port returns the port it chose, or a value of 0 or less on failure.
    if (port == 0) {
        port = impl.http->bind_to_any_port(impl.settings.host);
        if (port <= 0)
            return false;
    } else if (!impl.http->bind_to_port(impl.settings.host, port)) {
        return false;
    }
    if (!impl.settings.portFile.empty()) {
        // The port is written to a temporary file that is then renamed, so a script polling
        // portFile never reads a half-written number.
        const std::string temp = impl.settings.portFile + ".tmp";
        {
            std::ofstream out(temp);
            out << port << '\n';
        }
        std::filesystem::rename(temp, impl.settings.portFile);
    }
    // The logged path "/api-trade" matches Router's default prefix.
    log::line(std::string("listening on ") + (impl.settings.tlsCert.empty() ? "http://" : "https://")
              + impl.settings.host + ":" + std::to_string(port) + "/api-trade");
    return impl.http->listen_after_bind();
}

void Server::stop()
{
    m_impl->http->stop();
}

} // namespace brindlow::service

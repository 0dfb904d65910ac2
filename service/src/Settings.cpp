/*
 * Turns environment variables and command-line flags into Settings using one table of Options.
 * Each entry pairs a flag, an environment variable name, help text and an apply function that
 * checks a value and stores it. parseCommandLine applies the environment first and the flags
 * second, so a flag overwrites the same setting from the environment, and parsing stops at the
 * first refused value with an error message. helpText prints the same table, so the help always
 * lists exactly the options that are accepted.
 */
#include "Settings.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>

namespace brindlow::service {

namespace {

// apply returns false to refuse a value. It may already have changed the setting before refusing,
// as setText does after its check passes.
struct Option {
    const char* flag;
    const char* env;
    const char* valueName;
    const char* help;
    std::function<bool(Settings&, const std::string&)> apply;
};

// The whole string must parse and the value must lie in [minimum, maximum]. For example, "8080x"
// fails because ptr stops before the end, "70000" fails the port range, and a leading space or '+'
// fails from_chars. out is left unchanged on any failure.
template <class T>
bool readNumber(const std::string& text, T& out, T minimum, T maximum)
{
    T value{};
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size() || value < minimum || value > maximum)
        return false;
    out = value;
    return true;
}

// Always returns true so it can follow a validity check with &&.
bool setText(std::string& field, const std::string& value)
{
    field = value;
    return true;
}

// A JSON object of tier keys and rates per ten thousand, e.g. {"normal":5.5,"vip25":2.5}.
bool readFeeTiers(const std::string& text, std::vector<FeeTier>& out)
{
    // Parse errors produce a discarded value instead of an exception. ordered_json keeps the tiers
    // in the order they were written.
    const auto parsed = nlohmann::ordered_json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object() || parsed.empty())
        return false;
    std::vector<FeeTier> tiers;
    for (const auto& [key, value] : parsed.items()) {
        // Any empty key or any value that is not a finite, non-negative number refuses the whole
        // object. out is replaced only when every entry passes, so the defaults survive a bad
        // value.
        if (key.empty() || !value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < 0)
            return false;
        tiers.push_back(FeeTier{key, value.get<double>()});
    }
    out = std::move(tiers);
    return true;
}

const std::vector<Option>& options()
{
    // Built once, on first use. Its order sets both the order in which environment variables are
    // applied and the order of the help text.
    static const std::vector<Option> all{
        {"--host", "BRINDLOW_HOST", "ADDRESS", "listen address (default 127.0.0.1)",
         [](Settings& s, const std::string& v) { return !v.empty() && setText(s.host, v); }},
        {"--port", "BRINDLOW_PORT", "PORT", "listen port, 0 for any free port (default 8686)",
         [](Settings& s, const std::string& v) { return readNumber(v, s.port, 0, 65535); }},
        {"--data-dir", "BRINDLOW_DATA_DIR", "DIR",
         "data directory (default $XDG_DATA_HOME/brindlow-server, else ~/.local/share/brindlow-server)",
         [](Settings& s, const std::string& v) { return setText(s.dataDir, v); }},
        {"--database", "BRINDLOW_DATABASE", "URL",
         "database: postgresql://user@host:port/db, sqlite:PATH or a file path (default brindlow.db in the data "
         "directory)",
         [](Settings& s, const std::string& v) { return setText(s.databaseUrl, v); }},
        {"--token-secret", "BRINDLOW_TOKEN_SECRET", "SECRET",
         "token signing secret, at least 16 bytes (default: generated once, kept in <data dir>/token-secret)",
         [](Settings& s, const std::string& v) { return v.size() >= 16 && setText(s.tokenSecret, v); }},
        {"--token-lifetime", "BRINDLOW_TOKEN_LIFETIME", "SECONDS", "token lifetime (default 604800, 7 days)",
         [](Settings& s, const std::string& v) {
             // Accepted lifetimes run from 60 seconds to 366 days (31622400 seconds).
             return readNumber<std::int64_t>(v, s.tokenLifetimeSeconds, 60, 366LL * 24 * 3600);
         }},
        {"--tls-cert", "BRINDLOW_TLS_CERT", "FILE", "TLS certificate (PEM); with --tls-key the service speaks HTTPS",
         [](Settings& s, const std::string& v) { return setText(s.tlsCert, v); }},
        {"--tls-key", "BRINDLOW_TLS_KEY", "FILE", "TLS private key (PEM)",
         [](Settings& s, const std::string& v) { return setText(s.tlsKey, v); }},
        {"--smtp-url", "BRINDLOW_SMTP_URL", "URL", "SMTP server for e-mail codes, e.g. smtps://smtp.example.com:465",
         [](Settings& s, const std::string& v) { return setText(s.smtpUrl, v); }},
        {"--smtp-user", "BRINDLOW_SMTP_USER", "NAME", "SMTP user name",
         [](Settings& s, const std::string& v) { return setText(s.smtpUser, v); }},
        {"--smtp-password", "BRINDLOW_SMTP_PASSWORD", "PASSWORD", "SMTP password (prefer the environment variable)",
         [](Settings& s, const std::string& v) { return setText(s.smtpPassword, v); }},
        {"--smtp-from", "BRINDLOW_SMTP_FROM", "ADDRESS", "sender address of e-mail codes",
         [](Settings& s, const std::string& v) { return setText(s.smtpFrom, v); }},
        {"--sms-gateway-url", "BRINDLOW_SMS_GATEWAY_URL", "URL",
         "SMS gateway: receives POST {\"phone\",\"code\",\"purpose\"} as JSON",
         [](Settings& s, const std::string& v) { return setText(s.smsGatewayUrl, v); }},
        {"--sms-gateway-token", "BRINDLOW_SMS_GATEWAY_TOKEN", "TOKEN",
         "bearer token sent to the SMS gateway (prefer the environment variable)",
         [](Settings& s, const std::string& v) { return setText(s.smsGatewayToken, v); }},
        {"--min-client-version", "BRINDLOW_MIN_CLIENT_VERSION", "VERSION",
         "oldest client version allowed, answered by /app/version (default 1.0.7)",
         [](Settings& s, const std::string& v) { return !v.empty() && setText(s.minClientVersion, v); }},
        {"--threads", "BRINDLOW_THREADS", "N", "request worker threads and database connections (default 8)",
         [](Settings& s, const std::string& v) { return readNumber(v, s.threads, 1, 256); }},
        {"--max-body-bytes", "BRINDLOW_MAX_BODY_BYTES", "BYTES", "largest request body accepted (default 10485760)",
         [](Settings& s, const std::string& v) {
             // The accepted body limit ranges from 1 KiB to 2^31 bytes.
             return readNumber<std::size_t>(v, s.maxBodyBytes, 1024, std::size_t(1) << 31);
         }},
        {"--code-resend-seconds", "BRINDLOW_CODE_RESEND_SECONDS", "SECONDS",
         "least time between two codes to one phone or e-mail (default 60)",
         [](Settings& s, const std::string& v) { return readNumber(v, s.codeResendSeconds, 0, 3600); }},
        {"--code-sends-per-hour", "BRINDLOW_CODE_SENDS_PER_HOUR", "N",
         "most codes one client address may request per hour (default 30)",
         [](Settings& s, const std::string& v) { return readNumber(v, s.codeSendsPerAddressPerHour, 1, 1000000); }},
        {"--port-file", "BRINDLOW_PORT_FILE", "FILE", "write the port actually listened on to FILE (for scripts)",
         [](Settings& s, const std::string& v) { return setText(s.portFile, v); }},
        {"--ledger-cache-mb", "BRINDLOW_LEDGER_CACHE_MB", "MEGABYTES",
         "memory for replayed accounts and their answers kept between requests, 0 for none (default 2048)",
         [](Settings& s, const std::string& v) {
             // The upper bound of 2^24 MB keeps the later shift by 20 at 2^44 bytes, which fits a
             // 64-bit size_t.
             return readNumber<std::size_t>(v, s.ledgerCacheMegabytes, 0, std::size_t(1) << 24);
         }},
        {"--fee-tiers", "BRINDLOW_FEE_TIERS", "JSON",
         "commission rates per ten thousand answered by the fee comparison, as a JSON object "
         "(default {\"normal\":5.5,\"vip25\":2.5,\"vip085\":0.85})",
         [](Settings& s, const std::string& v) { return readFeeTiers(v, s.feeTiers); }},
    };
    return all;
}

} // namespace

// XDG_DATA_HOME is tried first, then HOME. Set but empty variables are skipped, and the last
// fallback is a relative directory.
std::string defaultDataDir()
{
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::string(xdg) + "/brindlow-server";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/brindlow-server";
    return "brindlow-server-data";
}

ParsedCommandLine parseCommandLine(const std::vector<std::string>& args, const std::vector<std::string>& environment)
{
    ParsedCommandLine result;
    std::map<std::string, std::string> env;
    // Each entry is split at its first '=', so "A=b=c" gives A the value "b=c". Entries without
    // '=' are ignored, and a later duplicate name overwrites an earlier one.
    for (const std::string& entry : environment) {
        const auto eq = entry.find('=');
        if (eq != std::string::npos)
            env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const Option& option : options()) {
        const auto it = env.find(option.env);
        // An empty environment value counts as unset and leaves the default in place.
        if (it != env.end() && !it->second.empty() && !option.apply(result.settings, it->second)) {
            result.error = std::string("invalid value of ") + option.env;
            return result;
        }
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        // --help and --version only set flags. Parsing goes on, so a bad later option still
        // reports an error.
        if (arg == "--help" || arg == "-h") {
            result.showHelp = true;
            continue;
        }
        if (arg == "--version") {
            result.showVersion = true;
            continue;
        }
        std::string value;
        bool hasValue = false;
        // "--port=9000" splits at the first '='. "--host=" gives an empty value, which --host then
        // refuses.
        if (const auto eq = arg.find('='); eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        const Option* match = nullptr;
        for (const Option& option : options())
            if (arg == option.flag)
                match = &option;
        if (!match) {
            result.error = "unknown option " + arg;
            return result;
        }
        // Without '=', the next argument is always taken as the value, even if it looks like a
        // flag. For example, "--host --port" sets the host to "--port".
        if (!hasValue) {
            if (i + 1 >= args.size()) {
                result.error = "missing value of " + arg;
                return result;
            }
            value = args[++i];
        }
        if (!match->apply(result.settings, value)) {
            result.error = "invalid value of " + arg;
            return result;
        }
    }
    // This check runs after both sources, so a certificate from the environment and a key from a
    // flag count as a pair.
    if (result.settings.tlsCert.empty() != result.settings.tlsKey.empty())
        result.error = "--tls-cert and --tls-key go together";
    return result;
}

std::string helpText()
{
    std::ostringstream out;
    out << "Usage: brindlow-server [OPTION...]\n\n"
           "The Brindlow journal service: HTTP/JSON under /api-trade.\n"
           "Every option can also be given by its environment variable; the flag wins.\n\n";
    for (const Option& option : options()) {
        std::string left = std::string("  ") + option.flag + " " + option.valueName;
        // Each option prints as three lines: the flag with its value name, the help text, and the
        // environment variable name.
        out << left << "\n      " << option.help << "\n      env " << option.env << "\n";
    }
    out << "  --help\n      show this text\n  --version\n      show the version\n";
    return out.str();
}

} // namespace brindlow::service

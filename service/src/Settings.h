#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brindlow::service {

// One tier of the fee comparison: its key and its commission rate per ten thousand.
struct FeeTier {
    std::string key;
    double rate = 0;
};

struct Settings {
    std::string host = "127.0.0.1";
    int port = 8686;
    std::string dataDir;     // empty: $XDG_DATA_HOME/brindlow-server or ~/.local/share/brindlow-server
    std::string databaseUrl; // empty: SQLite file brindlow.db in the data directory
    std::string tokenSecret; // empty: generated once and kept in <data dir>/token-secret (0600)
    std::int64_t tokenLifetimeSeconds = 7 * 24 * 3600;
    std::string tlsCert;
    std::string tlsKey;
    std::string smtpUrl;
    std::string smtpUser;
    std::string smtpPassword;
    std::string smtpFrom;
    std::string smsGatewayUrl;
    std::string smsGatewayToken;
    std::string minClientVersion = "1.0.7";
    int threads = 8;
    std::size_t maxBodyBytes = 10 * 1024 * 1024;
    int codeResendSeconds = 60;
    int codeSendsPerAddressPerHour = 30;
    std::string portFile;
    std::size_t ledgerCacheMegabytes = 2048; // replayed accounts kept in memory; 0 keeps none
    std::vector<FeeTier> feeTiers{{"normal", 5.5}, {"vip25", 2.5}, {"vip085", 0.85}};
};

struct ParsedCommandLine {
    Settings settings;
    bool showHelp = false;
    bool showVersion = false;
    std::string error; // non-empty: the command line (or an environment variable) was refused
};

// Reads BRINDLOW_* environment variables first, then the flags, which win.
ParsedCommandLine parseCommandLine(const std::vector<std::string>& args, const std::vector<std::string>& environment);
std::string helpText();

std::string defaultDataDir();

} // namespace brindlow::service

#pragma once

#include "Clock.h"
#include "Settings.h"

#include <memory>

namespace brindlow::service {

// The whole service: prepares the data directory, the token secret and the database (running the
// migrations), then serves HTTP(S) until stop().
class Server {
public:
    Server(Settings settings, const Clock& clock);
    ~Server();

    // Binds, then serves until stop(); false when the address cannot be bound.
    bool run();
    // Safe from any thread; run() returns soon after.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The token secret from the settings, else from <data dir>/token-secret, created (0600) when absent.
std::string loadOrCreateTokenSecret(const Settings& settings, const std::string& dataDir);

} // namespace brindlow::service

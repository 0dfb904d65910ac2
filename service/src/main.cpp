// brindlow-server: the journal service.

#include "Clock.h"
#include "Log.h"
#include "Server.h"
#include "Settings.h"
#include "ledgerapi/LedgerRoutes.h"

#include <curl/curl.h>
#include <sodium.h>

#include <csignal>
#include <malloc.h>
#include <cstdio>
#include <iostream>
#include <pthread.h>
#include <thread>

extern char** environ;

using namespace brindlow::service;

int main(int argc, char** argv)
{
    // The dashboard's lists of a large account run to tens of megabytes per answer. glibc hands
    // such blocks straight to mmap and back, so every request faulted its pages in afresh, which
    // cost more than computing the lists; keeping freed memory in the heap avoids that.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    std::vector<std::string> args(argv + 1, argv + argc);
    std::vector<std::string> environment;
    for (char** e = environ; e && *e; ++e)
        environment.emplace_back(*e);
    // "import-stocks FILE" / "import-prices FILE" load CSV data into the configured database and exit.
    if (!args.empty() && (args[0] == "import-stocks" || args[0] == "import-prices")) {
        if (args.size() < 2) {
            std::cerr << "usage: brindlow-server " << args[0] << " FILE [--database URL] [--data-dir DIR]\n";
            return 2;
        }
        const ParsedCommandLine options =
            parseCommandLine(std::vector<std::string>(args.begin() + 2, args.end()), environment);
        if (!options.error.empty()) {
            std::cerr << "brindlow-server: " << options.error << "\n";
            return 2;
        }
        return ledgerapi::runImportCommand(args[0], args[1], options.settings);
    }
    const ParsedCommandLine parsed = parseCommandLine(args, environment);
    if (parsed.showHelp) {
        std::cout << helpText();
        std::cout << "\nCommands:\n"
                     "  import-stocks FILE   add or rename stocks from a CSV file (code,name[,industry])\n"
                     "  import-prices FILE   load daily closes from a CSV file (code,date,close[,prev_close])\n";
        return 0;
    }
    if (parsed.showVersion) {
        std::cout << "brindlow-server " << BRINDLOW_SERVICE_VERSION << "\n";
        return 0;
    }
    if (!parsed.error.empty()) {
        std::cerr << "brindlow-server: " << parsed.error << "\nTry 'brindlow-server --help'.\n";
        return 2;
    }
    if (sodium_init() < 0) {
        std::cerr << "brindlow-server: libsodium cannot start\n";
        return 1;
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);

    // Every thread started from here on inherits the blocked signals; one thread waits for them
    // and stops the server, so no work happens inside a signal handler.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    SystemClock clock;
    int status = 0;
    try {
        Server server(parsed.settings, clock);
        std::thread waiter([&server, stopSignals] {
            int signal = 0;
            sigwait(&stopSignals, &signal);
            if (signal != 0) {
                log::line(std::string("stopping on ") + (signal == SIGINT ? "SIGINT" : "SIGTERM"));
                server.stop();
            }
        });
        if (!server.run()) {
            log::line("cannot listen on " + parsed.settings.host + ":" + std::to_string(parsed.settings.port));
            status = 1;
            // Wake the waiter so that it can be joined.
            pthread_kill(waiter.native_handle(), SIGTERM);
        }
        waiter.join();
        log::line("stopped");
    } catch (const std::exception& e) {
        log::line(std::string("brindlow-server: ") + e.what());
        status = 1;
    }
    curl_global_cleanup();
    return status;
}

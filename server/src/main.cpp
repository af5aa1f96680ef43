// tarvelo-server: the reference server of the Tarvelo birding app.

#include "BirdingRoutes.h"
#include "BirdingStore.h"
#include "CommandLine.h"
#include "CountriesCache.h"
#include "DataGenerator.h"
#include "HttpMetrics.h"
#include "HttpRouter.h"
#include "HttpService.h"
#include "MemoryTrimmer.h"
#include "MetricsEndpoint.h"
#include "RemotingGateway.h"
#include "SampleData.h"
#include "SessionToken.h"
#include "SocialSandbox.h"
#include "StoreHealth.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <pthread.h>
#include <thread>

// mallopt() and its settings are glibc's; other C libraries have allocators of their own.
#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace tarvelo::server;

namespace {

// Tools that run one command need a single connection.
std::unique_ptr<BirdingStore> openForCommand(const std::string &database)
{
    return openBirdingStore(database, 1);
}

int addAccount(const CommandLine &cl)
{
    const auto store = openForCommand(cl.database);
    const std::string sessionId = SessionToken::generate();
    if (!store->addAccount(cl.userId, SessionToken::digest(sessionId))) {
        std::fprintf(stderr, "tarvelo-server: user %s already has an account\n", cl.userId.c_str());
        return 1;
    }
    // The only place the session id is ever shown: the operator copies it into the app's settings.
    std::cout << sessionId << '\n' << std::flush;
    return 0;
}

int generate(const CommandLine &cl)
{
    const auto store = openForCommand(cl.database);
    const BirdingContent content = DataGenerator::generate({ cl.countries, cl.sitesPerCountry, cl.commentsPerSite });
    if (!store->fillIfEmpty(content, BirdingStore::EmptyRule::NoContent)) {
        std::fputs("tarvelo-server: the database already holds data; generate needs an empty database\n", stderr);
        return 1;
    }
    return 0;
}

int copyData(const CommandLine &cl)
{
    // A mistyped file name must not become a new, empty source.
    if (!namesPostgresDatabase(cl.copyFrom) && !std::filesystem::exists(cl.copyFrom)) {
        std::fprintf(stderr, "tarvelo-server: no database file %s\n", cl.copyFrom.c_str());
        return 1;
    }
    if (cl.copyFrom == cl.copyTo) {
        std::fputs("tarvelo-server: --from and --to name the same database\n", stderr);
        return 1;
    }
    // The source is only read: its file and schema stay as they are, whatever its version.
    const auto source = openBirdingStore(cl.copyFrom, 1, StoreAccess::ReadOnly);
    const auto target = openForCommand(cl.copyTo);
    const BirdingContent content = source->content(BirdingStore::Parts::Everything);
    if (!target->fillIfEmpty(content, BirdingStore::EmptyRule::NothingAtAll)) {
        std::fputs("tarvelo-server: the target database already holds data; copy-data only fills an empty one\n",
                   stderr);
        return 1;
    }
    std::fprintf(stderr, "tarvelo-server: copied %zu accounts, %zu countries, %zu sites, %zu comments, %zu store items\n",
                 content.accounts.size(), content.countries.size(), content.sites.size(), content.comments.size(),
                 content.storeItems.size());
    return 0;
}

int serve(const CommandLine &cl)
{
    // The tree's first read and its pieces of large sites are megabytes, made again when
    // they change. Kept in mmap'd blocks they go back to the system when freed; left to
    // glibc's defaults, the first such free raises its mmap threshold and later blocks land
    // in per-thread arenas, which then hold on to freed memory and grow load after load. The settings
    // are glibc's own: with another C library the server builds and runs on that
    // library's allocator as it is.
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_ARENA_MAX, 4);
#endif

    // One connection per handler thread and one for the tree's first read.
    const auto store = openBirdingStore(cl.database, HttpService::workerThreads(unsigned(cl.threads)) + 1);
    if (cl.sampleData) {
        if (SampleData::loadIntoEmpty(*store))
            std::fprintf(stderr, "tarvelo-server: filled the empty database with the sample data\n");
        else
            std::fprintf(stderr, "tarvelo-server: the database already holds data; sample data not loaded\n");
    }
    if (store->accountCount() == 0)
        std::fprintf(stderr, "tarvelo-server: no accounts yet; create one with "
                             "\"tarvelo-server add-account --db DATABASE --user ID\"\n");

    // SIGINT and SIGTERM are taken by one thread with sigwait, so stopping the server runs
    // as ordinary code rather than inside a signal handler. The mask is set before any
    // other thread starts, so they all inherit it.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A client that closes its socket mid-answer must not end the process.
    std::signal(SIGPIPE, SIG_IGN);

    // The change log lets each process's cached answer take in the sites and comments
    // that other processes on the same database added; the whole tree is read once here.
    CountriesCache countries(CountriesCache::from(*store));
    RemotingGateway gateway(*store, countries);
    HttpRouter router;
    BirdingRoutes::add(router, *store, countries, gateway);
    SocialSandbox socialSandbox;
    if (cl.socialSandbox) {
        socialSandbox.serveOn(router);
        std::fprintf(stderr, "tarvelo-server: social network sandbox under /social/\n");
    }
    // The change log's newest number: one indexed read, never the tree.
    StoreHealth health([&store] { (void)store->changeStamp(); });
    health.serveOn(router);
    HttpMetrics metrics;
    HttpRouter metricsRouter;
    MetricsEndpoint::add(metricsRouter, metrics, countries);
    HttpService http(router, unsigned(cl.threads), &metrics);
    MemoryTrimmer trimmer([&metrics] { return metrics.activity(); });

    const auto shown = [](const std::string &host, int port) {
        const bool ipv6 = host.find(':') != std::string::npos;
        return (ipv6 ? "[" + host + "]" : host) + ':' + std::to_string(port);
    };
    const int port = http.bind(cl.host, cl.port);
    if (port <= 0) {
        std::fprintf(stderr, "tarvelo-server: cannot listen on %s:%d\n", cl.host.c_str(), cl.port);
        return 1;
    }
    // Its own listener, so that the public one never serves the metrics.
    int metricsPort = -1;
    if (cl.metricsPort >= 0) {
        metricsPort = http.bind(cl.metricsHost, cl.metricsPort, metricsRouter);
        if (metricsPort <= 0) {
            std::fprintf(stderr, "tarvelo-server: cannot listen for metrics on %s:%d\n", cl.metricsHost.c_str(),
                         cl.metricsPort);
            return 1;
        }
    }
    std::cout << "listening on " << shown(cl.host, port) << '\n';
    if (metricsPort > 0)
        std::cout << "metrics on " << shown(cl.metricsHost, metricsPort) << '\n';
    std::cout << std::flush;

    std::atomic<bool> signalled { false };
    std::thread stopper([&http, &health, &signalled, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        if (signalled.exchange(true))
            return; // woken by serve() itself, after run() ended
        std::fprintf(stderr, "tarvelo-server: stopping (signal %d)\n", signal);
        health.stopping();
        http.stop();
    });

    const bool ok = http.run();
    // The service and everything it serves are destroyed on return: the stopper must be
    // out of stop() first.
    if (!signalled.exchange(true))
        pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const auto cl = CommandLine::parse(args, error);
    if (!cl) {
        std::fprintf(stderr, "tarvelo-server: %s\n%s", error.c_str(), CommandLine::usage());
        return 2;
    }
    try {
        switch (cl->command) {
        case CommandLine::Command::Help:
            std::fputs(CommandLine::usage(), stdout);
            return 0;
        case CommandLine::Command::AddAccount:
            return addAccount(*cl);
        case CommandLine::Command::Serve:
            return serve(*cl);
        case CommandLine::Command::Generate:
            return generate(*cl);
        case CommandLine::Command::CopyData:
            return copyData(*cl);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tarvelo-server: %s\n", e.what());
        return 1;
    }
    return 0;
}

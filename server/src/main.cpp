// tarvelo-server: the reference server of the Tarvelo birding app.

#include "BirdingStore.h"
#include "CommandLine.h"
#include "ConnectionPool.h"
#include "CountriesCache.h"
#include "CountryTreeJson.h"
#include "DataGenerator.h"
#include "HttpService.h"
#include "RemotingGateway.h"
#include "SampleData.h"
#include "SchemaMigrations.h"
#include "SessionToken.h"
#include "SqliteDatabase.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>
#include <pthread.h>
#include <thread>

using namespace tarvelo::server;

namespace {

int addAccount(const CommandLine &cl)
{
    SqliteDatabase db(cl.database);
    SchemaMigrations::apply(db);
    const std::string sessionId = SessionToken::generate();
    if (!BirdingStore(db).addAccount(cl.userId, SessionToken::digest(sessionId))) {
        std::fprintf(stderr, "tarvelo-server: user %s already has an account\n", cl.userId.c_str());
        return 1;
    }
    // The only place the session id is ever shown: the operator copies it into the app's settings.
    std::cout << sessionId << '\n' << std::flush;
    return 0;
}

int generate(const CommandLine &cl)
{
    SqliteDatabase db(cl.database);
    SchemaMigrations::apply(db);
    if (!DataGenerator::generate(db, { cl.countries, cl.sitesPerCountry, cl.commentsPerSite })) {
        std::fprintf(stderr, "tarvelo-server: %s already holds data; generate needs an empty database\n",
                     cl.database.c_str());
        return 1;
    }
    return 0;
}

int serve(const CommandLine &cl)
{
    {
        SqliteDatabase db(cl.database);
        SchemaMigrations::apply(db);
        if (cl.sampleData) {
            if (SampleData::loadIntoEmpty(db))
                std::fprintf(stderr, "tarvelo-server: filled the empty database with the sample data\n");
            else
                std::fprintf(stderr, "tarvelo-server: the database already holds data; sample data not loaded\n");
        }
        if (BirdingStore(db).accountCount() == 0)
            std::fprintf(stderr, "tarvelo-server: no accounts yet; create one with "
                                 "\"tarvelo-server add-account --db FILE --user ID\"\n");
    }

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

    ConnectionPool pool(cl.database);
    CountriesCache countries([&pool] {
        auto db = pool.lease();
        return CountryTreeJson::build(*db);
    });
    RemotingGateway gateway(pool, countries);
    HttpService http(pool, countries, gateway);

    const int port = http.bind(cl.host, cl.port);
    if (port <= 0) {
        std::fprintf(stderr, "tarvelo-server: cannot listen on %s:%d\n", cl.host.c_str(), cl.port);
        return 1;
    }
    const bool ipv6 = cl.host.find(':') != std::string::npos;
    std::cout << "listening on " << (ipv6 ? "[" : "") << cl.host << (ipv6 ? "]" : "") << ':' << port << '\n'
              << std::flush;

    std::thread stopper([&http, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        std::fprintf(stderr, "tarvelo-server: stopping (signal %d)\n", signal);
        http.stop();
    });
    stopper.detach();

    const bool ok = http.run();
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
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tarvelo-server: %s\n", e.what());
        return 1;
    }
    return 0;
}

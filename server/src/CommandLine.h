#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarvelo::server {

// The parsed arguments of one tarvelo-server invocation.
struct CommandLine
{
    enum class Command { Help, AddAccount, Serve, Generate, CopyData };

    Command command = Command::Help;
    // A SQLite file, or a PostgreSQL connection URI (postgresql://...).
    std::string database;
    std::string copyFrom;
    std::string copyTo;
    std::string userId;
    std::string host = "127.0.0.1";
    int port = 8080;
    // serve's I/O threads; 0 takes one per core. The handler threads and the database
    // connections follow from it.
    int threads = 0;
    // The metrics listener (GET /metrics), off unless given: a loopback address unless
    // metricsAllowRemote says otherwise.
    std::string metricsHost;
    int metricsPort = -1;
    bool metricsAllowRemote = false;
    bool sampleData = false;
    bool socialSandbox = false;
    int countries = 10;
    int sitesPerCountry = 100;
    int commentsPerSite = 100;

    // Parses argv (without the program name). On a mistake returns nullopt and sets error.
    [[nodiscard]] static std::optional<CommandLine> parse(const std::vector<std::string> &args, std::string &error);
    [[nodiscard]] static const char *usage();
};

} // namespace tarvelo::server

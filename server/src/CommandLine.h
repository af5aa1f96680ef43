#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarvelo::server {

// The parsed arguments of one tarvelo-server invocation.
struct CommandLine
{
    enum class Command { Help, AddAccount, Serve, Generate };

    Command command = Command::Help;
    std::string database;
    std::string userId;
    std::string host = "127.0.0.1";
    int port = 8080;
    bool sampleData = false;
    int countries = 10;
    int sitesPerCountry = 100;
    int commentsPerSite = 100;

    // Parses argv (without the program name). On a mistake returns nullopt and sets error.
    [[nodiscard]] static std::optional<CommandLine> parse(const std::vector<std::string> &args, std::string &error);
    [[nodiscard]] static const char *usage();
};

} // namespace tarvelo::server

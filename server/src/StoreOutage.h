#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

namespace tarvelo::server {

// Turns the failures of a database that cannot be reached into a few log lines instead of
// one per request: the outage's start (with the first failure's reason), the count of
// requests failed so far at most every kCountEvery while it lasts, and its end, with the
// count and how long it lasted. The end is seen by whatever next finds the database
// answering (StoreHealth probes it while an outage lasts). One per process, like the log.
class StoreOutage
{
public:
    static constexpr std::chrono::seconds kCountEvery { 10 };

    // A request (or one gateway call) failed because the database could not be reached.
    static void requestFailed(std::string_view reason);
    // A health probe found it unreachable: the outage starts, but no request is counted.
    static void probeFailed(std::string_view reason);
    // The database answered: an outage, if one lasts, ends.
    static void answered();

    struct State
    {
        bool down = false;
        std::uint64_t outages = 0;        // since the start
        std::uint64_t failedRequests = 0; // since the start, in every outage
        std::chrono::steady_clock::duration downFor {}; // of the outage lasting, if any
        std::chrono::steady_clock::duration downTotal {}; // of every outage, the one lasting too
    };
    [[nodiscard]] static State state();
};

} // namespace tarvelo::server

#pragma once

#include <chrono>

class QNetworkRequest;

// How long a request may wait without receiving a byte before it ends as a failed request, so
// a server that accepts a connection and then stays silent never leaves the app waiting. The
// one place for the limits of the data service, the gateway calls and the social network
// client. The country tree is large and made by the server in one piece, so it gets longer
// than a call. Tests lower the limits to meet a silent server quickly.
class RequestTimeouts
{
public:
    enum class Kind { Tree, Call };

    static constexpr std::chrono::milliseconds DefaultTree{30000};
    static constexpr std::chrono::milliseconds DefaultCall{20000};

    RequestTimeouts() = delete;

    [[nodiscard]] static std::chrono::milliseconds limit(Kind kind);
    // For requests sent from now on; zero or less restores the default.
    static void setLimit(Kind kind, std::chrono::milliseconds limit);
    // Gives the request the limit of its kind.
    static void apply(QNetworkRequest &request, Kind kind);
};

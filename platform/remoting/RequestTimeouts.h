#pragma once

#include <QtGlobal>

#include <chrono>

class QNetworkRequest;

// How long a request may wait without receiving a byte before it ends as a failed request, so
// a server that accepts a connection and then stays silent never leaves the app waiting. The
// one place for the limits of the data service, the gateway calls and the social network
// client. The country tree is large and made by the server in one piece, so it gets longer
// than a call. Tests lower the limits to meet a silent server quickly.
//
// Silence alone is not enough: a server that sends a byte now and then is never silent. So
// an answer, once its first byte is in, must also keep to a floor of progress (ProgressWatch
// applies it): at least `bytes` in every `window`.
class RequestTimeouts
{
public:
    enum class Kind { Tree, Call };

    struct ProgressFloor {
        qint64 bytes = 0;
        std::chrono::milliseconds window{0};
    };

    static constexpr std::chrono::milliseconds DefaultTree{30000};
    static constexpr std::chrono::milliseconds DefaultCall{20000};
    // About 2 KB/s: far below any link that carries a tree (800 MB at 2 MB/s keeps above it
    // all the way), far above a server that only pretends to answer.
    static constexpr ProgressFloor DefaultFloor{64 * 1024, std::chrono::seconds(30)};

    RequestTimeouts() = delete;

    [[nodiscard]] static std::chrono::milliseconds limit(Kind kind);
    // For requests sent from now on; zero or less restores the default.
    static void setLimit(Kind kind, std::chrono::milliseconds limit);
    // Gives the request the limit of its kind.
    static void apply(QNetworkRequest &request, Kind kind);

    [[nodiscard]] static ProgressFloor progressFloor();
    // For answers watched from now on; no bytes or no window restores the default.
    static void setProgressFloor(ProgressFloor floor);
};

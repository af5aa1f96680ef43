#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace tarvelo::server {

class HttpMetrics;
class HttpRouter;

// The server's HTTP/1.1 face on Boost.Beast: event-driven, so an idle or slow connection
// costs a socket and a buffer, never a thread. A few threads move bytes; the handlers
// (which may wait on the database) run on a separate pool. Requests on one connection are
// answered in the order they came, pipelined or not. One access-log line per request on
// stderr, with session ids redacted. Several listening sockets may share the threads, each
// with routes of its own (the metrics listener's are not the public one's).
class HttpService
{
public:
    static constexpr std::size_t kMaxBodyBytes = 1u << 20;
    static constexpr std::size_t kMaxHeaderBytes = 16u << 10;
    // How long a keep-alive connection may wait for its next request.
    static constexpr std::chrono::seconds kIdleTimeout { 5 };
    // From a request's first byte to its last: a client that dribbles its headers or body
    // is cut off here, however steadily it sends.
    static constexpr std::chrono::seconds kRequestDeadline { 10 };
    static constexpr std::chrono::seconds kWriteDeadline { 30 };

    // ioThreads: the threads that move bytes; 0 takes one per core (at least 2). With
    // `metrics`, every answer and connection is counted there (it must outlive the service).
    explicit HttpService(const HttpRouter &router, unsigned ioThreads = 0, HttpMetrics *metrics = nullptr);
    // The I/O threads for an ioThreads setting (0: one per core, at least 2).
    [[nodiscard]] static unsigned ioThreadsFor(unsigned ioThreads);
    // Requests handled at once (the threads of the handler pool) for an ioThreads setting:
    // twice as many as there are I/O threads (0: cores), at least 8. The store's
    // connection pool is sized to match.
    [[nodiscard]] static std::size_t workerThreads(unsigned ioThreads = 0);
    ~HttpService();
    HttpService(const HttpService &) = delete;
    HttpService &operator=(const HttpService &) = delete;

    // Binds the listening socket; port 0 picks a free one. Returns the bound port or -1.
    [[nodiscard]] int bind(const std::string &host, int port);
    // Another listening socket whose requests go to routes of their own (the metrics
    // listener's /metrics, which the public one does not serve). Before run().
    [[nodiscard]] int bind(const std::string &host, int port, const HttpRouter &router);
    // Serves until stop(); returns false when serving could not start.
    bool run();
    // Safe from any thread: stops accepting, lets running requests finish and closes
    // idle connections; run() then returns.
    void stop();

private:
    class Impl;
    friend class HttpConnection;
    std::unique_ptr<Impl> m_impl;
};

} // namespace tarvelo::server

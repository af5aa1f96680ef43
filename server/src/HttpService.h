#pragma once

#include <memory>
#include <string>

namespace tarvelo::server {

class ConnectionPool;
class CountriesCache;
class RemotingGateway;

// The server's HTTP face: GET /countries and POST /gateway.php on cpp-httplib, tuned for
// many keep-alive clients, with a one-line access log per request on stderr.
class HttpService
{
public:
    static constexpr std::size_t kMaxBodyBytes = 1u << 20;

    HttpService(ConnectionPool &pool, CountriesCache &countries, RemotingGateway &gateway);
    ~HttpService();
    HttpService(const HttpService &) = delete;
    HttpService &operator=(const HttpService &) = delete;

    // Binds the listening socket; port 0 picks a free one. Returns the bound port or -1.
    [[nodiscard]] int bind(const std::string &host, int port);
    // Serves until stop(); returns false when serving could not start.
    bool run();
    // Safe from any thread; run() returns once running requests are done.
    void stop();

private:
    class Server;
    std::unique_ptr<Server> m_server;
    int m_port = -1;
};

} // namespace tarvelo::server

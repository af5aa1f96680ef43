#include "HttpService.h"

#include "BirdingStore.h"
#include "ConnectionPool.h"
#include "CountriesCache.h"
#include "HttpText.h"
#include "RemotingGateway.h"

#include <httplib.h>

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <mutex>
#include <thread>

namespace tarvelo::server {

namespace {

// Each request is handled start to end on one pool thread, so the start time can live there.
thread_local std::chrono::steady_clock::time_point t_requestStart {};

std::mutex g_logMutex;

void logRequest(const httplib::Request &req, const httplib::Response &res)
{
    const auto now = std::chrono::steady_clock::now();
    const double ms = t_requestStart == std::chrono::steady_clock::time_point {}
        ? 0.0
        : std::chrono::duration<double, std::milli>(now - t_requestStart).count();
    t_requestStart = {};
    const std::size_t bytes = res.body.empty() ? res.content_length_ : res.body.size();
    // The target is logged without its session id; the gateway's ids travel in the body,
    // which is never logged.
    const std::string target = HttpText::redactedTarget(req.target.empty() ? req.path : req.target);
    std::string method;
    for (char c : req.method)
        method.push_back(c >= 'A' && c <= 'Z' ? c : '?');
    std::lock_guard lock(g_logMutex);
    std::fprintf(stderr, "%s %s %d %zu %.1fms\n", method.c_str(), target.c_str(), res.status, bytes, ms);
}

void setJsonError(httplib::Response &res, int status, const char *message)
{
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(std::string(R"({"error":")") + message + "\"}", "application/json");
}

// A user id is decimal digits; anything else cannot name an account.
bool plausibleUserId(const std::string &id)
{
    return !id.empty() && id.size() <= 20 && std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The local port of a connected TCP socket, or -1 for anything else (files, pipes,
// listening sockets).
int connectedLocalPort(int fd)
{
    sockaddr_storage addr {};
    socklen_t length = sizeof addr;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &length) != 0)
        return -1;
    int listening = 0;
    socklen_t optionLength = sizeof listening;
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &optionLength) != 0 || listening)
        return -1;
    if (addr.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in *>(&addr)->sin_port);
    if (addr.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 *>(&addr)->sin6_port);
    return -1;
}

// Ends reading on every client connection of the given port. cpp-httplib's workers wait
// on idle keep-alive connections until their timeout and it offers no way to reach those
// sockets, so at shutdown they are found among the process's descriptors. Reading ends,
// writing does not: an answer being sent still completes.
void endReadingOnClientSockets(int port)
{
    const auto visit = [port](int fd) {
        if (fd > 2 && connectedLocalPort(fd) == port)
            ::shutdown(fd, SHUT_RD);
    };
    if (DIR *dir = ::opendir("/proc/self/fd")) {
        std::vector<int> fds;
        while (const dirent *entry = ::readdir(dir)) {
            if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9')
                fds.push_back(std::atoi(entry->d_name));
        }
        ::closedir(dir);
        for (int fd : fds)
            visit(fd);
        return;
    }
    for (int fd = 3; fd < 4096; ++fd)
        visit(fd);
}

} // namespace

// cpp-httplib's server with the listen backlog raised: the library listens with a backlog
// of 5, which makes bursts of new connections wait for SYN retries.
class HttpService::Server : public httplib::Server
{
public:
    void raiseBacklog()
    {
        const auto sock = svr_sock_.load();
        if (sock != INVALID_SOCKET)
            ::listen(sock, SOMAXCONN);
    }
};

HttpService::HttpService(ConnectionPool &pool, CountriesCache &countries, RemotingGateway &gateway)
    : m_server(std::make_unique<Server>())
{
    Server &svr = *m_server;
    // Enough threads for every keep-alive client: each open connection holds one.
    const std::size_t threads = std::max<std::size_t>(16, 4 * std::max(1u, std::thread::hardware_concurrency()));
    svr.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    svr.set_tcp_nodelay(true);
    // Many requests per connection, but idle connections let go of their thread soon:
    // a connection beyond the pool size waits until one does.
    svr.set_keep_alive_max_count(100000);
    svr.set_keep_alive_timeout(5);
    svr.set_payload_max_length(kMaxBodyBytes);
    svr.set_read_timeout(10);
    svr.set_write_timeout(30);

    svr.set_pre_routing_handler([](const httplib::Request &, httplib::Response &) {
        t_requestStart = std::chrono::steady_clock::now();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    svr.set_logger(logRequest);
    svr.set_exception_handler([](const httplib::Request &, httplib::Response &res, std::exception_ptr ep) {
        try {
            if (ep)
                std::rethrow_exception(ep);
        } catch (const std::exception &e) {
            std::lock_guard lock(g_logMutex);
            std::fprintf(stderr, "request failed: %s\n", e.what());
        } catch (...) {
        }
        setJsonError(res, 500, "internal server error");
    });

    svr.Get("/countries", [&pool, &countries](const httplib::Request &req, httplib::Response &res) {
        if (!req.has_param("id") || !req.has_param("sessionId"))
            return setJsonError(res, 400, "missing id or sessionId");
        const std::string id = req.get_param_value("id");
        const std::string sessionId = req.get_param_value("sessionId");
        bool valid = false;
        if (plausibleUserId(id) && sessionId.size() <= FieldLimits::kIdentifier) {
            auto db = pool.lease();
            valid = BirdingStore(*db).sessionIsValid(id, sessionId);
        }
        if (!valid)
            return setJsonError(res, 403, "unknown account or session");

        // The tree is serialised and compressed once per change; here it is only sent.
        std::shared_ptr<const CountriesAnswer> answer = countries.current();
        const bool gzip = HttpText::acceptsGzip(req.get_header_value("Accept-Encoding"));
        const std::string &body = gzip ? answer->gzip : answer->identity;
        if (gzip)
            res.set_header("Content-Encoding", "gzip");
        res.set_header("Vary", "Accept-Encoding");
        res.set_header("Cache-Control", "private, no-cache");
        // A provider with a known length is sent as it is: cpp-httplib compresses only
        // bodies held in the response, so the gzip bytes are not compressed twice.
        res.set_content_provider(body.size(), "application/json",
                                 [answer, &body](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                                     return sink.write(body.data() + offset, length);
                                 });
    });

    svr.Post("/gateway.php", [&gateway](const httplib::Request &req, httplib::Response &res) {
        const auto *bytes = reinterpret_cast<const std::uint8_t *>(req.body.data());
        RemotingGateway::Reply reply = gateway.handle({ bytes, req.body.size() });
        res.status = reply.httpStatus;
        if (!reply.body.empty()) {
            res.set_header("Cache-Control", "no-store");
            res.set_content(reinterpret_cast<const char *>(reply.body.data()), reply.body.size(), "application/x-amf");
        }
    });
}

HttpService::~HttpService() = default;

int HttpService::bind(const std::string &host, int port)
{
    int bound = -1;
    if (port == 0)
        bound = m_server->bind_to_any_port(host);
    else if (m_server->bind_to_port(host, port))
        bound = port;
    if (bound > 0)
        m_server->raiseBacklog();
    m_port = bound;
    return bound;
}

bool HttpService::run()
{
    return m_server->listen_after_bind();
}

void HttpService::stop()
{
    m_server->stop();
    if (m_port > 0)
        endReadingOnClientSockets(m_port);
}

} // namespace tarvelo::server

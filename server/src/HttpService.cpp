#include "HttpService.h"

#include "HttpMetrics.h"
#include "HttpRouter.h"
#include "HttpText.h"
#include "ServerLog.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace tarvelo::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

class HttpConnection;

namespace {

using Clock = std::chrono::steady_clock;

// After a refusal the client may still be sending; reading on for a moment lets it see the
// answer instead of a reset, without taking more than this much more from it.
constexpr std::size_t kMaxDrainBytes = 4u << 20;
constexpr std::chrono::seconds kDrainTime { 2 };

// Why a request could not be read: the status to answer with, or 0 to just close (the
// client went away, or ran out of time: the stream has closed the socket then).
int refusalStatus(const beast::error_code &ec)
{
    if (ec == http::error::body_limit)
        return 413;
    if (ec == http::error::header_limit || ec == http::error::buffer_overflow)
        return 431;
    if (ec == http::error::end_of_stream || ec == http::error::partial_message)
        return 0;
    if (ec.category() == beast::http::make_error_code(http::error::bad_method).category())
        return 400;
    return 0;
}

std::string_view view(beast::string_view text)
{
    return { text.data(), text.size() };
}

// Why a request's framing cannot be trusted, or nullptr. The parser reads a body the way it
// understands the headers; a front proxy may have read them another way, and then the bytes
// after the headers are another request to one side and body to the other. So anything but
// one plain "chunked" or one plain decimal Content-Length is refused, and the connection is
// closed after the refusal: its next bytes cannot be told apart from a body.
template<class Parser>
const char *framingFault(const Parser &parser)
{
    const auto &message = parser.get();
    int encodings = 0;
    int lengths = 0;
    for (const auto &field : message) {
        if (field.name() == http::field::transfer_encoding) {
            ++encodings;
            // Only chunked, once, and seen as chunked by the parser (not "CHUNKED" it takes
            // for another coding, nor one folded over two lines).
            if (!beast::iequals(field.value(), "chunked") || !parser.chunked())
                return "a transfer coding other than chunked";
        } else if (field.name() == http::field::content_length) {
            ++lengths;
            const beast::string_view value = field.value();
            if (value.empty() || value.find_first_not_of("0123456789") != beast::string_view::npos)
                return "a Content-Length that is not one number";
        }
    }
    if (encodings > 1)
        return "Transfer-Encoding given twice";
    if (lengths > 1)
        return "Content-Length given twice";
    if (encodings > 0 && lengths > 0)
        return "Transfer-Encoding with Content-Length";
    if (encodings > 0 && message.version() < 11)
        return "Transfer-Encoding in an HTTP/1.0 request";
    return nullptr;
}

std::string logMethod(std::string_view method)
{
    std::string out;
    for (char c : method.substr(0, 16))
        out.push_back(c >= 'A' && c <= 'Z' ? c : '?');
    return out.empty() ? std::string("-") : out;
}

// A response body that is one shared string or many shared pieces, handed to the socket a
// batch of buffers at a time (one writev each) without being joined.
struct SharedPiecesBody
{
    struct value_type
    {
        std::shared_ptr<const std::string> whole;
        std::shared_ptr<const HttpResponse::PieceRuns> pieces;
        std::size_t size = 0;
    };

    // Asio writes at most 64 buffers in one call.
    struct Batch
    {
        using value_type = asio::const_buffer;
        using const_iterator = const asio::const_buffer *;
        std::array<asio::const_buffer, 64> buffers {};
        std::size_t count = 0;
        [[nodiscard]] const_iterator begin() const { return buffers.data(); }
        [[nodiscard]] const_iterator end() const { return buffers.data() + count; }
    };

    static std::uint64_t size(const value_type &body) { return body.size; }

    class writer
    {
    public:
        using const_buffers_type = Batch;

        template<bool isRequest, class Fields>
        writer(const http::header<isRequest, Fields> &, const value_type &body)
            : m_body(body)
        {
        }

        void init(beast::error_code &ec) { ec = {}; }

        boost::optional<std::pair<Batch, bool>> get(beast::error_code &ec)
        {
            ec = {};
            Batch batch;
            if (m_body.whole) {
                if (m_run > 0 || m_body.whole->empty())
                    return boost::none;
                m_run = 1;
                batch.buffers[batch.count++] = asio::buffer(*m_body.whole);
                return std::pair(batch, false);
            }
            const std::size_t runs = m_body.pieces ? m_body.pieces->size() : 0;
            while (m_run < runs && batch.count < batch.buffers.size()) {
                const std::span<const std::string_view> run = (*m_body.pieces)[m_run];
                if (m_next == run.size()) {
                    ++m_run;
                    m_next = 0;
                    continue;
                }
                const std::string_view piece = run[m_next++];
                if (!piece.empty())
                    batch.buffers[batch.count++] = asio::buffer(piece.data(), piece.size());
            }
            if (batch.count == 0)
                return boost::none;
            return std::pair(batch, m_run < runs);
        }

    private:
        const value_type &m_body;
        std::size_t m_run = 0;  // the run, and the piece in it, to send next
        std::size_t m_next = 0;
    };
};

} // namespace

// One listening socket and the routes its connections are answered by, with the counters
// those answers go to.
struct HttpListener
{
    HttpListener(asio::io_context &ioc, const HttpRouter &router, HttpMetrics *metrics)
        : acceptor(asio::make_strand(ioc))
        , router(router)
    {
        if (!metrics)
            return;
        for (std::size_t i = 0; i < router.routeCount(); ++i)
            routes.push_back(&metrics->route(router.routeLabel(i)));
        unmatched = &metrics->route(HttpMetrics::kUnmatched);
        refused = &metrics->route(HttpMetrics::kRefused);
    }

    // The counters of an answer from route `index` (-1: none), or nullptr without metrics.
    [[nodiscard]] HttpMetrics::Route *routeMetrics(int index) const
    {
        return index >= 0 && std::size_t(index) < routes.size() ? routes[std::size_t(index)] : unmatched;
    }

    tcp::acceptor acceptor;
    std::optional<asio::steady_timer> acceptRetry;
    const HttpRouter &router;
    std::vector<HttpMetrics::Route *> routes; // by the router's index
    HttpMetrics::Route *unmatched = nullptr;
    HttpMetrics::Route *refused = nullptr;
};

class HttpService::Impl
{
public:
    Impl(const HttpRouter &router, unsigned ioThreadsSetting, HttpMetrics *metrics)
        : router(router)
        , metrics(metrics)
        , ioThreads(HttpService::ioThreadsFor(ioThreadsSetting))
        , workers(HttpService::workerThreads(ioThreadsSetting))
    {
    }

    void accept(HttpListener &listener);
    // On the I/O loop: closes the listeners and tells every open connection to finish. Run
    // inside the loop, so the last reference to a connection is dropped on an I/O thread
    // while the loop (and this object) still exist.
    void shutdown();
    void forget(const void *connection)
    {
        std::lock_guard lock(connectionsMutex);
        connections.erase(connection);
    }

    const HttpRouter &router;
    HttpMetrics *const metrics;
    const unsigned ioThreads;
    asio::io_context ioc;
    asio::thread_pool workers;
    std::vector<std::unique_ptr<HttpListener>> listeners;
    std::atomic<bool> stopping { false };
    std::mutex connectionsMutex;
    std::unordered_map<const void *, std::weak_ptr<HttpConnection>> connections;
};

// One client connection: reads a request, has the router answer it on the worker pool,
// writes the answer, and only then reads the next, so pipelined requests keep their order.
class HttpConnection : public std::enable_shared_from_this<HttpConnection>
{
public:
    HttpConnection(HttpService::Impl &service, const HttpListener &listener, tcp::socket socket)
        : m_service(service)
        , m_listener(listener)
        , m_stream(std::move(socket))
    {
        if (m_service.metrics)
            m_service.metrics->connectionOpened();
    }
    ~HttpConnection()
    {
        if (m_service.metrics)
            m_service.metrics->connectionClosed();
        m_service.forget(this);
    }

    void start() { readNext(); }

    // From stop(): a connection that is not running a request closes now; one that is
    // closes after its answer.
    void onStop()
    {
        if (m_phase == Phase::Idle || m_phase == Phase::Reading)
            close();
    }

    [[nodiscard]] auto executor() { return m_stream.get_executor(); }

private:
    enum class Phase { Idle, Reading, Handling, Writing, Closing };

    void readNext()
    {
        if (m_service.stopping)
            return close();
        m_parser.emplace();
        m_parser->header_limit(HttpService::kMaxHeaderBytes);
        m_parser->body_limit(HttpService::kMaxBodyBytes);
        if (m_buffer.size() > 0)
            return readHeader(); // the next request came with the previous one
        m_phase = Phase::Idle;
        m_stream.expires_after(HttpService::kIdleTimeout);
        m_stream.async_read_some(m_buffer.prepare(4096),
                                 [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                     self->m_buffer.commit(n);
                                     if (ec || self->m_phase != Phase::Idle)
                                         return self->close();
                                     self->readHeader();
                                 });
    }

    void readHeader()
    {
        m_phase = Phase::Reading;
        m_started = Clock::now();
        // One deadline for the headers and the body together.
        m_stream.expires_after(HttpService::kRequestDeadline);
        http::async_read_header(m_stream, m_buffer, *m_parser, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec)
                return self->refuse(ec);
            self->onHeader();
        });
    }

    void onHeader()
    {
        if (const char *fault = framingFault(*m_parser))
            return refuseFraming(fault);
        if (m_parser->is_done())
            return handle();
        const auto &message = m_parser->get();
        if (beast::iequals(message[http::field::expect], "100-continue")) {
            // Over-limit lengths were refused with the header, so the body is welcome.
            static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
            return asio::async_write(m_stream, asio::buffer(kContinue),
                                     [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                         if (ec)
                                             return self->close();
                                         self->readBody();
                                     });
        }
        readBody();
    }

    void readBody()
    {
        http::async_read(m_stream, m_buffer, *m_parser, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec)
                return self->refuse(ec);
            self->handle();
        });
    }

    void handle()
    {
        m_phase = Phase::Handling;
        m_stream.expires_never();
        rememberRequestLine();
        auto &message = m_parser->get();
        auto request = std::make_shared<HttpRequest>();
        request->method = std::string(message.method_string());
        request->target = std::string(message.target());
        HttpText::splitTarget(request->target, request->path, request->query);
        for (const auto &field : message)
            request->headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
        request->body = std::move(message.body());
        m_keepAlive = message.keep_alive();
        m_version = message.version();
        asio::post(m_service.workers, [self = shared_from_this(), request, work = asio::make_work_guard(executor())] {
            auto response = std::make_shared<HttpResponse>(self->m_listener.router.dispatch(*request));
            asio::post(self->executor(), [self, response] { self->write(std::move(*response)); });
        });
    }

    void write(HttpResponse response)
    {
        m_phase = Phase::Writing;
        m_routeMetrics = m_listener.routeMetrics(response.route);
        send(std::move(response), m_keepAlive && !m_service.stopping);
    }

    // A request that could not be read: answered (when there is something to say) and closed.
    void refuse(const beast::error_code &ec)
    {
        rememberRequestLine();
        m_routeMetrics = m_listener.refused;
        if (ec == beast::error::timeout) {
            const double seconds = std::chrono::duration<double>(Clock::now() - m_started).count();
            ServerLog::line("%s %s 408 0 %.1fms (request deadline passed)", m_logMethod.c_str(), m_logTarget.c_str(),
                            1000 * seconds);
            if (m_routeMetrics)
                m_routeMetrics->record(408, 0, seconds);
            return close();
        }
        const int status = refusalStatus(ec);
        if (status == 0)
            return close();
        m_phase = Phase::Writing;
        m_version = 11;
        HttpResponse response;
        response.status = status;
        send(std::move(response), false);
    }

    // A request whose length cannot be trusted: 400, and the connection closed after it.
    void refuseFraming(const char *fault)
    {
        rememberRequestLine();
        m_routeMetrics = m_listener.refused;
        m_phase = Phase::Writing;
        m_version = 11;
        m_refusal = fault;
        HttpResponse response;
        response.status = 400;
        send(std::move(response), false);
    }

    // What the access log shows of the request, as far as it was read.
    void rememberRequestLine()
    {
        const auto &message = m_parser->get();
        m_logMethod = logMethod(view(message.method_string()));
        m_logTarget = message.target().empty() ? std::string("-") : HttpText::redactedTarget(view(message.target()));
    }

    void send(HttpResponse response, bool keepAlive)
    {
        // A header is written as given, so a CR or LF in it would end its line and start
        // another (a header, or a body, of the sender's choosing). Such an answer is never
        // sent: a handler that made one is a fault, answered 500.
        if (!headersWritable(response)) {
            ServerLog::line("%s %s: the answer's headers hold a control character; answering 500 instead",
                            m_logMethod.c_str(), m_logTarget.c_str());
            response = {};
            response.setJsonError(500, "internal server error");
        }
        m_response = {};
        m_response.version(m_version);
        m_response.result(static_cast<unsigned>(response.status));
        for (const auto &[name, value] : response.headers)
            m_response.set(name, value);
        if (!response.contentType.empty())
            m_response.set(http::field::content_type, response.contentType);
        const std::size_t size = response.bodySize();
        m_response.body() = { std::move(response.body), std::move(response.pieces), size };
        m_response.keep_alive(keepAlive);
        m_response.prepare_payload();
        // Logged before it is sent, so whoever got the answer finds its line in the log.
        logAnswer();
        m_stream.expires_after(HttpService::kWriteDeadline);
        http::async_write(m_stream, m_response, [self = shared_from_this(), keepAlive](beast::error_code ec, std::size_t) {
            self->m_response.body() = {};
            if (ec)
                return self->close();
            if (!keepAlive)
                return self->lingerThenClose();
            self->readNext();
        });
    }

    static bool headersWritable(const HttpResponse &response)
    {
        for (const auto &[name, value] : response.headers) {
            if (!HttpText::isFieldName(name) || !HttpText::isFieldValue(value))
                return false;
        }
        return HttpText::isFieldValue(response.contentType);
    }

    void logAnswer()
    {
        const double seconds = std::chrono::duration<double>(Clock::now() - m_started).count();
        const double ms = 1000 * seconds;
        if (m_routeMetrics)
            m_routeMetrics->record(int(m_response.result_int()), m_response.body().size, seconds);
        if (m_refusal) {
            ServerLog::line("%s %s %u %zu %.1fms (%s)", m_logMethod.c_str(), m_logTarget.c_str(), m_response.result_int(),
                            m_response.body().size, ms, m_refusal);
            m_refusal = nullptr;
            return;
        }
        ServerLog::line("%s %s %u %zu %.1fms", m_logMethod.c_str(), m_logTarget.c_str(), m_response.result_int(),
                        m_response.body().size, ms);
    }

    void lingerThenClose()
    {
        m_phase = Phase::Closing;
        beast::error_code ignored;
        m_stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
        m_stream.expires_after(kDrainTime);
        drain();
    }

    void drain()
    {
        // Made only for a connection that lingers, so the many that never do do not carry it.
        if (!m_drainBuffer)
            m_drainBuffer = std::make_unique<std::array<char, 16384>>();
        m_stream.async_read_some(asio::buffer(*m_drainBuffer), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
            self->m_drained += n;
            if (ec || self->m_drained > kMaxDrainBytes)
                return self->close();
            self->drain();
        });
    }

    void close()
    {
        if (!m_stream.socket().is_open())
            return;
        m_phase = Phase::Closing;
        beast::error_code ignored;
        m_stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        m_stream.close();
    }

    HttpService::Impl &m_service;
    const HttpListener &m_listener;
    HttpMetrics::Route *m_routeMetrics = nullptr; // where the answer being sent is counted
    beast::tcp_stream m_stream;
    beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::string_body>> m_parser;
    http::response<SharedPiecesBody> m_response;
    std::unique_ptr<std::array<char, 16384>> m_drainBuffer;
    std::size_t m_drained = 0;
    Phase m_phase = Phase::Idle;
    bool m_keepAlive = false;
    unsigned m_version = 11;
    Clock::time_point m_started = Clock::now();
    std::string m_logMethod;
    std::string m_logTarget;
    const char *m_refusal = nullptr; // why the request was refused, for its log line
};

void HttpService::Impl::accept(HttpListener &listener)
{
    listener.acceptor.async_accept(asio::make_strand(ioc), [this, &listener](beast::error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted || !listener.acceptor.is_open())
            return;
        if (ec) {
            // Out of descriptors, most likely: let the open connections finish some work.
            listener.acceptRetry.emplace(listener.acceptor.get_executor(), std::chrono::milliseconds(50));
            listener.acceptRetry->async_wait([this, &listener](beast::error_code waitError) {
                if (!waitError && !stopping)
                    accept(listener);
            });
            return;
        }
        if (stopping)
            return;
        socket.set_option(tcp::no_delay(true), ec);
        auto connection = std::make_shared<HttpConnection>(*this, listener, std::move(socket));
        {
            std::lock_guard lock(connectionsMutex);
            connections.emplace(connection.get(), connection);
        }
        asio::post(connection->executor(), [connection] { connection->start(); });
        accept(listener);
    });
}

unsigned HttpService::ioThreadsFor(unsigned ioThreads)
{
    return ioThreads > 0 ? ioThreads : std::max(2u, std::thread::hardware_concurrency());
}

std::size_t HttpService::workerThreads(unsigned ioThreads)
{
    // Handlers may wait on the database (and an addition on the next tree answer), so they
    // get more threads than there are cores (or than the share of them this process was
    // given: several processes on one machine each take part of the cores).
    return std::max<std::size_t>(8, 2 * std::size_t(ioThreadsFor(ioThreads)));
}

HttpService::HttpService(const HttpRouter &router, unsigned ioThreads, HttpMetrics *metrics)
    : m_impl(std::make_unique<Impl>(router, ioThreads, metrics))
{
}

HttpService::~HttpService()
{
    m_impl->workers.join();
}

int HttpService::bind(const std::string &host, int port)
{
    return bind(host, port, m_impl->router);
}

int HttpService::bind(const std::string &host, int port, const HttpRouter &router)
{
    beast::error_code ec;
    tcp::resolver resolver(m_impl->ioc);
    const auto endpoints = resolver.resolve(host, std::to_string(port), tcp::resolver::passive | tcp::resolver::numeric_service, ec);
    if (ec || endpoints.empty())
        return -1;
    const tcp::endpoint endpoint = endpoints.begin()->endpoint();
    auto listener = std::make_unique<HttpListener>(m_impl->ioc, router, m_impl->metrics);
    tcp::acceptor &acceptor = listener->acceptor;
    acceptor.open(endpoint.protocol(), ec);
    if (!ec)
        acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec)
        acceptor.bind(endpoint, ec);
    if (!ec)
        acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        acceptor.close(ec);
        return -1;
    }
    const int bound = acceptor.local_endpoint().port();
    m_impl->listeners.push_back(std::move(listener));
    return bound;
}

bool HttpService::run()
{
    if (m_impl->listeners.empty())
        return false;
    for (auto &listener : m_impl->listeners)
        asio::post(listener->acceptor.get_executor(), [this, &listener = *listener] { m_impl->accept(listener); });
    std::vector<std::thread> threads;
    for (unsigned i = 1; i < m_impl->ioThreads; ++i)
        threads.emplace_back([this] { m_impl->ioc.run(); });
    m_impl->ioc.run();
    for (std::thread &t : threads)
        t.join();
    m_impl->workers.join();
    return true;
}

void HttpService::Impl::shutdown()
{
    // Each acceptor is closed on its own strand, where its accepts run.
    for (auto &listener : listeners) {
        asio::post(listener->acceptor.get_executor(), [&listener = *listener] {
            beast::error_code ignored;
            listener.acceptor.close(ignored);
            if (listener.acceptRetry)
                listener.acceptRetry->cancel();
        });
    }
    std::vector<std::shared_ptr<HttpConnection>> open;
    {
        std::lock_guard lock(connectionsMutex);
        open.reserve(connections.size());
        for (auto &[key, weak] : connections) {
            if (auto connection = weak.lock())
                open.push_back(std::move(connection));
        }
    }
    for (auto &connection : open)
        asio::post(connection->executor(), [connection] { connection->onStop(); });
}

void HttpService::stop()
{
    // Nothing here may touch the service after the post: once the loop has run the
    // shutdown and the connections have closed, run() returns and the owner may destroy
    // the service while this thread is still returning from stop().
    Impl &impl = *m_impl;
    impl.stopping = true;
    asio::post(impl.ioc, [&impl] { impl.shutdown(); });
}

} // namespace tarvelo::server

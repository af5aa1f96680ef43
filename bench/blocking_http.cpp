#include "blocking_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

bool sameText(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y)); });
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(std::min<long long>(left, 1 << 30)) : 0;
}

// Appends what the socket holds (waiting up to the deadline); false on close, error or time out.
bool receive(int fd, std::string &into, Clock::time_point deadline)
{
    constexpr std::size_t kChunk = 1 << 20;
    for (;;) {
        pollfd p { fd, POLLIN, 0 };
        const int ready = ::poll(&p, 1, remainingMs(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const std::size_t before = into.size();
        into.resize(before + kChunk);
        const ssize_t got = ::recv(fd, into.data() + before, kChunk, 0);
        into.resize(before + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
        if (got < 0 && errno == EINTR)
            continue;
        return got > 0;
    }
}

bool sendAll(int fd, std::string_view bytes, Clock::time_point deadline)
{
    while (!bytes.empty()) {
        pollfd p { fd, POLLOUT, 0 };
        if (::poll(&p, 1, remainingMs(deadline)) <= 0)
            return false;
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

} // namespace

std::string HttpAnswer::header(std::string_view name) const
{
    std::string_view rest(head);
    const auto firstLineEnd = rest.find("\r\n");
    rest.remove_prefix(firstLineEnd == std::string_view::npos ? rest.size() : firstLineEnd + 2);
    while (!rest.empty()) {
        const auto end = rest.find("\r\n");
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 2);
        const auto colon = line.find(':');
        if (colon != std::string_view::npos && sameText(trimmed(line.substr(0, colon)), name))
            return std::string(trimmed(line.substr(colon + 1)));
    }
    return {};
}

BlockingHttp::BlockingHttp(int port, std::chrono::milliseconds limit) : m_port(port), m_limit(limit) {}

BlockingHttp::~BlockingHttp() { closeNow(); }

HttpAnswer BlockingHttp::get(const std::string &target, const HttpHeaders &headers)
{
    std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (const auto &[name, value] : headers)
        request += name + ": " + value + "\r\n";
    request += "\r\n";
    return exchange(request);
}

HttpAnswer BlockingHttp::post(const std::string &target, const std::string &contentType, const std::string &body)
{
    return exchange("POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + contentType
                    + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

HttpAnswer BlockingHttp::exchange(const std::string &request)
{
    // A kept connection the server has meanwhile closed is opened again, once.
    const bool reused = m_fd >= 0;
    bool sentNothingAnswered = false;
    HttpAnswer answer = exchangeOnce(request, sentNothingAnswered);
    if (answer.status == 0 && reused && sentNothingAnswered)
        answer = exchangeOnce(request, sentNothingAnswered);
    return answer;
}

HttpAnswer BlockingHttp::exchangeOnce(const std::string &request, bool &sentNothingAnswered)
{
    HttpAnswer answer;
    sentNothingAnswered = false;
    const Clock::time_point deadline = Clock::now() + m_limit;
    if (m_fd < 0 && !connectNow())
        return answer;
    m_pending.clear();
    if (!sendAll(m_fd, request, deadline)) {
        sentNothingAnswered = true;
        closeNow();
        return answer;
    }
    std::size_t headEnd;
    while ((headEnd = m_pending.find("\r\n\r\n")) == std::string::npos) {
        if (!receive(m_fd, m_pending, deadline)) {
            sentNothingAnswered = m_pending.empty();
            closeNow();
            return answer;
        }
    }
    headEnd += 4;
    answer.head = m_pending.substr(0, headEnd);
    int status = 0;
    if (answer.head.size() > 12)
        std::from_chars(answer.head.data() + 9, answer.head.data() + 12, status);
    const std::string length = answer.header("Content-Length");
    const bool chunked = answer.header("Transfer-Encoding").find("chunked") != std::string::npos;
    const bool closes = sameText(answer.header("Connection"), "close");
    std::string rest = m_pending.substr(headEnd);
    m_pending.clear();

    bool whole = true;
    if (status == 304 || status == 204 || (status >= 100 && status < 200)) {
        // no body
    } else if (chunked) {
        std::size_t at = 0;
        for (bool last = false; !last;) {
            std::size_t lineEnd;
            while ((lineEnd = rest.find("\r\n", at)) == std::string::npos)
                if (!receive(m_fd, rest, deadline))
                    return closeNow(), answer;
            std::size_t size = 0;
            std::from_chars(rest.data() + at, rest.data() + lineEnd, size, 16);
            last = size == 0;
            const std::size_t dataAt = lineEnd + 2;
            // The last chunk is followed by (trailers and) an empty line.
            const std::size_t need = last ? 0 : size + 2;
            while (rest.size() < dataAt + need)
                if (!receive(m_fd, rest, deadline))
                    return closeNow(), answer;
            answer.body.append(rest, dataAt, size);
            at = dataAt + need;
        }
        std::size_t end;
        while ((end = rest.find("\r\n", at)) == std::string::npos || end != at) {
            if (end != std::string::npos) { // a trailer line
                at = end + 2;
                continue;
            }
            if (!receive(m_fd, rest, deadline))
                return closeNow(), answer;
        }
        answer.wireBytes = headEnd + end + 2;
    } else if (!length.empty()) {
        std::size_t size = 0;
        std::from_chars(length.data(), length.data() + length.size(), size);
        answer.body = std::move(rest);
        answer.body.reserve(size + (1 << 20));
        while (answer.body.size() < size && whole)
            whole = receive(m_fd, answer.body, deadline);
        answer.body.resize(std::min(answer.body.size(), size));
        answer.wireBytes = headEnd + size;
    } else {
        answer.body = std::move(rest);
        while (receive(m_fd, answer.body, deadline)) {}
        answer.wireBytes = headEnd + answer.body.size();
        closeNow();
    }
    if (!whole)
        return closeNow(), HttpAnswer();
    if (answer.wireBytes == 0)
        answer.wireBytes = headEnd;
    answer.status = status;
    if (closes)
        closeNow();
    return answer;
}

bool BlockingHttp::connectNow()
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return false;
    const int one = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(m_port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        closeNow();
        return false;
    }
    return true;
}

void BlockingHttp::closeNow()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

std::string percentEncoded(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(kHex[u >> 4]);
            out.push_back(kHex[u & 15]);
        }
    }
    return out;
}

} // namespace bench

#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bench {

// One HTTP answer as it came off the socket.
struct HttpAnswer {
    int status = 0;            // 0: no whole answer (refused, closed early, over the time limit)
    std::string head;          // the status line and the header lines, as received
    std::string body;          // chunking undone, content encoding kept
    std::size_t wireBytes = 0; // everything read for this answer: head, framing and body

    // The first header of that name (case-insensitive), trimmed; empty when absent.
    [[nodiscard]] std::string header(std::string_view name) const;
};

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// A keep-alive HTTP/1.1 connection to a loopback port for one thread at a time: each request
// waits for its whole answer, within a time limit, so the byte count of an answer is exact
// (Qt's network access would hide the headers and undo the gzip). Linux only.
class BlockingHttp
{
public:
    BlockingHttp(int port, std::chrono::milliseconds limit);
    ~BlockingHttp();
    BlockingHttp(const BlockingHttp &) = delete;
    BlockingHttp &operator=(const BlockingHttp &) = delete;

    HttpAnswer get(const std::string &target, const HttpHeaders &headers = {});
    HttpAnswer post(const std::string &target, const std::string &contentType, const std::string &body);

private:
    HttpAnswer exchange(const std::string &request);
    HttpAnswer exchangeOnce(const std::string &request, bool &sentNothingAnswered);
    bool connectNow();
    void closeNow();

    int m_port;
    std::chrono::milliseconds m_limit;
    int m_fd = -1;
    std::string m_pending;
};

// The query-string form of a text (unreserved characters kept, all else %XX).
[[nodiscard]] std::string percentEncoded(std::string_view text);

} // namespace bench

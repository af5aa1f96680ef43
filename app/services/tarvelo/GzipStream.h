#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace services::tarvelo {

// Inflates a gzip-encoded answer as its bytes arrive, handing the plain bytes on in pieces of
// bounded size. The stream may be several gzip members one after another (a server that
// compresses its answer in pieces joins them so): each member's end starts the next. It
// refuses a stream that inflates beyond the InflationBound.
class GzipStream
{
public:
    // Gets each run of plain bytes; returns false to stop.
    using Sink = std::function<bool(std::string_view)>;

    explicit GzipStream(Sink sink);
    ~GzipStream();
    GzipStream(const GzipStream &) = delete;
    GzipStream &operator=(const GzipStream &) = delete;

    // False once the stream is damaged or the sink stopped.
    bool feed(std::string_view encoded);
    // True when the input ended at the end of a member.
    [[nodiscard]] bool finish();
    [[nodiscard]] const QString &error() const { return m_error; }
    [[nodiscard]] std::uint64_t plainBytes() const { return m_plainBytes; }
    // Refused for inflating beyond the InflationBound.
    [[nodiscard]] bool overinflated() const { return m_overinflated; }

private:
    // Fails the stream when what came out so far passes the bound for `encodedBytes` read.
    bool refusedAsOverinflated(std::uint64_t encodedBytes);

    struct State;
    std::unique_ptr<State> m_state;
    Sink m_sink;
    QString m_error;
    std::uint64_t m_plainBytes = 0;
    std::uint64_t m_encodedBytes = 0;
    bool m_overinflated = false;
    bool m_inMember = false;
    bool m_failed = false;
};

} // namespace services::tarvelo

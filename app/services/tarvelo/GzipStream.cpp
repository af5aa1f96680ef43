#include "services/tarvelo/GzipStream.h"

#include "services/tarvelo/InflationBound.h"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace services::tarvelo {

struct GzipStream::State
{
    z_stream zs{};
    bool initialised = false;
    std::array<char, 256 * 1024> out{};
};

GzipStream::GzipStream(Sink sink) : m_state(std::make_unique<State>()), m_sink(std::move(sink))
{
    m_state->initialised = inflateInit2(&m_state->zs, 15 + 16) == Z_OK;
    if (!m_state->initialised) {
        m_failed = true;
        m_error = QStringLiteral("the gzip decoder could not start");
    }
}

GzipStream::~GzipStream()
{
    if (m_state->initialised)
        inflateEnd(&m_state->zs);
}

bool GzipStream::refusedAsOverinflated(std::uint64_t encodedBytes)
{
    if (!InflationBound::exceeded(m_plainBytes, encodedBytes))
        return false;
    m_failed = true;
    m_overinflated = true;
    m_error = InflationBound::error();
    return true;
}

bool GzipStream::feed(std::string_view encoded)
{
    z_stream &zs = m_state->zs;
    while (!m_failed && !encoded.empty()) {
        const std::size_t take = std::min<std::size_t>(encoded.size(), 1u << 30);
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(encoded.data()));
        zs.avail_in = static_cast<uInt>(take);
        while (zs.avail_in > 0 && !m_failed) {
            m_inMember = true;
            zs.next_out = reinterpret_cast<Bytef *>(m_state->out.data());
            zs.avail_out = static_cast<uInt>(m_state->out.size());
            const int rc = ::inflate(&zs, Z_NO_FLUSH);
            const std::size_t produced = m_state->out.size() - zs.avail_out;
            if (rc != Z_OK && rc != Z_STREAM_END && !(rc == Z_BUF_ERROR && produced > 0)) {
                m_failed = true;
                m_error = QStringLiteral("the answer's gzip encoding is damaged");
                return false;
            }
            m_plainBytes += produced;
            // Checked before the bytes go on, so a bomb's output never reaches the sink.
            if (refusedAsOverinflated(m_encodedBytes + (take - zs.avail_in)))
                return false;
            if (produced > 0 && !m_sink(std::string_view(m_state->out.data(), produced))) {
                m_failed = true;
                return false;
            }
            if (rc == Z_STREAM_END) {
                // The next member, if any, follows at once.
                m_inMember = false;
                inflateReset(&zs);
            }
        }
        m_encodedBytes += take;
        encoded.remove_prefix(take);
    }
    return !m_failed;
}

bool GzipStream::finish()
{
    if (m_failed)
        return false;
    // Output still held inside zlib comes out with an empty feed.
    z_stream &zs = m_state->zs;
    while (m_inMember) {
        zs.next_in = nullptr;
        zs.avail_in = 0;
        zs.next_out = reinterpret_cast<Bytef *>(m_state->out.data());
        zs.avail_out = static_cast<uInt>(m_state->out.size());
        const int rc = ::inflate(&zs, Z_FINISH);
        const std::size_t produced = m_state->out.size() - zs.avail_out;
        m_plainBytes += produced;
        if (refusedAsOverinflated(m_encodedBytes))
            return false;
        if (produced > 0 && !m_sink(std::string_view(m_state->out.data(), produced)))
            return false;
        if (rc == Z_STREAM_END) {
            m_inMember = false;
            break;
        }
        if (produced == 0) {
            m_failed = true;
            m_error = QStringLiteral("the answer's gzip encoding ends in the middle");
            return false;
        }
    }
    return true;
}

} // namespace services::tarvelo

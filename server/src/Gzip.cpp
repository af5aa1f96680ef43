#include "Gzip.h"

#include <zlib.h>

#include <algorithm>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tarvelo::server {

namespace {

// Below two pieces of this size the text is compressed in one go.
constexpr std::size_t kPieceBytes = 1u << 20;
constexpr unsigned kMaxPieces = 8;

// A deflate stream kept by each thread and reset between texts: setting one up allocates
// and clears a few hundred kilobytes, far more work than compressing a small piece of the tree.
class ReusedDeflate
{
public:
    ~ReusedDeflate()
    {
        if (m_level >= 0)
            deflateEnd(&m_zs);
    }
    z_stream &ready(int level)
    {
        if (m_level != level) {
            if (m_level >= 0)
                deflateEnd(&m_zs);
            m_level = -1;
            m_zs = {};
            // 15 window bits + 16 selects the gzip header and trailer instead of zlib's.
            if (deflateInit2(&m_zs, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
                throw std::runtime_error("deflateInit2 failed");
            m_level = level;
        } else if (deflateReset(&m_zs) != Z_OK) {
            throw std::runtime_error("deflateReset failed");
        }
        return m_zs;
    }

private:
    z_stream m_zs {};
    int m_level = -1;
};

std::string compressWhole(std::string_view data, int level)
{
    thread_local ReusedDeflate reused;
    z_stream &zs = reused.ready(level);
    std::string out;
    out.resize(deflateBound(&zs, static_cast<uLong>(data.size())));
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    // deflateBound leaves room for the whole output, so one call finishes the stream.
    const int rc = deflate(&zs, Z_FINISH);
    if (rc != Z_STREAM_END)
        throw std::runtime_error("deflate did not finish");
    // The bound is about the size of the input: kept, it would hold as much memory as the text.
    out.resize(zs.total_out);
    out.shrink_to_fit();
    return out;
}

// Raw deflate of one piece. Every piece but the last ends with a sync flush, on a byte
// boundary and without the final-block mark, so the pieces laid end to end are one stream.
std::string deflatePiece(std::string_view piece, int level, bool last)
{
    z_stream zs {};
    if (deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string out;
    // The bound is for a finished stream; a sync flush adds a few bytes of an empty block.
    out.resize(deflateBound(&zs, static_cast<uLong>(piece.size())) + 16);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(piece.data()));
    zs.avail_in = static_cast<uInt>(piece.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, last ? Z_FINISH : Z_SYNC_FLUSH);
    const bool done = last ? rc == Z_STREAM_END : rc == Z_OK && zs.avail_in == 0 && zs.avail_out > 0;
    const auto written = zs.total_out;
    deflateEnd(&zs);
    if (!done)
        throw std::runtime_error("deflate did not finish a piece");
    out.resize(written);
    return out;
}

void appendLittleEndian32(std::string &out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

} // namespace

std::string Gzip::compress(std::string_view data, int level)
{
    // A large text is cut into pieces compressed side by side (as pigz does): the tree's
    // answer is rebuilt after every change, and one core would take most of a second.
    // Each piece starts without the previous one's history, which costs a fraction of a
    // percent of the size.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t pieces = std::min<std::size_t>(std::min(cores, kMaxPieces), data.size() / kPieceBytes);
    if (pieces < 2)
        return compressWhole(data, level);
    const std::size_t pieceSize = (data.size() + pieces - 1) / pieces;
    std::vector<std::future<std::string>> parts;
    for (std::size_t at = 0; at < data.size(); at += pieceSize) {
        const bool last = at + pieceSize >= data.size();
        parts.push_back(std::async(std::launch::async, deflatePiece, data.substr(at, pieceSize), level, last));
    }
    // The gzip member: header (deflate, no flags, no time, Unix), the stream, CRC-32 and length.
    std::string out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    for (auto &part : parts)
        out += part.get();
    uLong crc = crc32(0L, Z_NULL, 0);
    for (std::size_t at = 0; at < data.size(); at += kPieceBytes) {
        const std::string_view chunk = data.substr(at, kPieceBytes);
        crc = crc32(crc, reinterpret_cast<const Bytef *>(chunk.data()), static_cast<uInt>(chunk.size()));
    }
    appendLittleEndian32(out, static_cast<std::uint32_t>(crc));
    appendLittleEndian32(out, static_cast<std::uint32_t>(data.size() & 0xffffffffu));
    return out;
}

} // namespace tarvelo::server

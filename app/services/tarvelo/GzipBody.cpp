#include "services/tarvelo/GzipBody.h"

#include "services/tarvelo/InflationBound.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>

namespace services::tarvelo {

GzipBody::Outcome GzipBody::inflate(std::string_view gzip, qint64 maxBytes, std::string &out)
{
    out.clear();
    // Nothing past the size bound is ever made room for.
    const std::size_t ceiling = std::size_t(std::max<qint64>(maxBytes, 0)) + 1;
    // The trailer's length (modulo 4 GiB) sizes the buffer once; it is only a hint, and trusted
    // no further than the room any answer gets before the inflation bound applies, so a lying
    // trailer cannot make room for a bomb.
    std::size_t room = 64 * 1024;
    if (gzip.size() >= 18) {
        const auto *tail = reinterpret_cast<const unsigned char *>(gzip.data() + gzip.size() - 4);
        const std::uint32_t announced = tail[0] | (tail[1] << 8) | (tail[2] << 16) | (std::uint32_t(tail[3]) << 24);
        room = std::clamp<std::size_t>(std::size_t(announced) + 1, room, InflationBound::FreeBytes);
    }
    room = std::min(room, ceiling);
    z_stream zs{};
    if (inflateInit2(&zs, 15 + 16) != Z_OK)
        return Outcome::Corrupt;
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(gzip.data()));
    zs.avail_in = static_cast<uInt>(std::min<std::size_t>(gzip.size(), UINT32_MAX));
    const std::size_t input = zs.avail_in;
    std::size_t used = 0;
    int rc = Z_OK;
    Outcome outcome = Outcome::Ok;
    while (rc == Z_OK) {
        if (used == out.size()) {
            // Full, and more may come: refused before any more room is made.
            if (used >= ceiling) {
                outcome = Outcome::TooLarge;
                break;
            }
            if (InflationBound::exceeded(used + 1, input - zs.avail_in)) {
                outcome = Outcome::Overinflated;
                break;
            }
            // Zeroed as it grows, so the padding behind the final contents is zero too.
            const std::size_t grown = std::min(std::max(room, out.size() * 2), ceiling);
            out.reserve(grown + PaddedBytes::Padding);
            out.resize(grown);
        }
        zs.next_out = reinterpret_cast<Bytef *>(out.data() + used);
        zs.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size() - used, UINT32_MAX));
        const uInt before = zs.avail_out;
        rc = ::inflate(&zs, Z_NO_FLUSH);
        used += before - zs.avail_out;
        // Members joined one after another are one answer: go on with the next.
        if (rc == Z_STREAM_END && zs.avail_in > 0 && inflateReset(&zs) == Z_OK)
            rc = Z_OK;
    }
    const bool ended = rc == Z_STREAM_END;
    inflateEnd(&zs);
    if (outcome == Outcome::Ok && static_cast<qint64>(used) > maxBytes)
        outcome = Outcome::TooLarge;
    if (outcome == Outcome::Ok && InflationBound::exceeded(used, input - zs.avail_in))
        outcome = Outcome::Overinflated;
    if (outcome == Outcome::Ok && !ended)
        outcome = Outcome::Corrupt;
    if (outcome != Outcome::Ok) {
        out = std::string();
        return outcome;
    }
    // inflate wrote nothing at or past `used`, and each growth zeroed what it added, so the
    // padding behind the contents is zero; it is allocated within the reserve above.
    out.resize(used + PaddedBytes::Padding);
    out.resize(used);
    return outcome;
}

} // namespace services::tarvelo

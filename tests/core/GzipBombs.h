#pragma once

#include <QByteArray>

#include <zlib.h>

#include <cstdint>
#include <map>

// Gzip bombs made in the test: a little encoded text that inflates to a great deal. Each is a
// stream of gzip members laid end to end, as the server sends its pieces.
class GzipBombs
{
public:
    // `prefix`, then `count` copies of `fill`: a repeated byte inflates about 1030 times.
    static QByteArray repeated(const QByteArray &prefix, char fill, qint64 count)
    {
        QByteArray out = member(prefix);
        const QByteArray &block = blockOf(fill);
        for (; count >= BlockBytes; count -= BlockBytes)
            out += block;
        if (count > 0)
            out += member(QByteArray(count, fill));
        return out;
    }

    // `prefix`, then `bytes` of 'a' with a letter at random every 100 bytes or so: it inflates
    // some 36 times, well within any ratio a bomb needs.
    static QByteArray variedLetters(const QByteArray &prefix, qint64 bytes)
    {
        QByteArray text(bytes, 'a');
        std::uint32_t state = 12345;
        for (qint64 at = 0; at < bytes; at += 100) {
            state = state * 1103515245u + 12345u;
            const qint64 where = at + (state >> 16) % 100;
            if (where < bytes)
                text[where] = char('a' + (state >> 8) % 26);
        }
        return member(prefix) + member(text);
    }

    // One gzip member of the text.
    static QByteArray member(const QByteArray &plain)
    {
        z_stream zs{};
        deflateInit2(&zs, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
        QByteArray out(qsizetype(deflateBound(&zs, uLong(plain.size()))), '\0');
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(plain.constData()));
        zs.avail_in = uInt(plain.size());
        zs.next_out = reinterpret_cast<Bytef *>(out.data());
        zs.avail_out = uInt(out.size());
        deflate(&zs, Z_FINISH);
        out.resize(qsizetype(zs.total_out));
        deflateEnd(&zs);
        return out;
    }

private:
    static constexpr qint64 BlockBytes = qint64(64) << 20;

    // A member of 64 MB of one byte, made once per byte.
    static const QByteArray &blockOf(char fill)
    {
        static std::map<char, QByteArray> blocks;
        auto found = blocks.find(fill);
        if (found == blocks.end())
            found = blocks.emplace(fill, member(QByteArray(BlockBytes, fill))).first;
        return found->second;
    }
};

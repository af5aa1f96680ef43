#pragma once

#include <QByteArray>

#include <zlib.h>

// Inflates gzip members laid end to end, as clients do (windowBits 15 + 32, reset at each
// member's end): the /countries answer is one member per piece of the tree. Empty unless
// every byte belongs to a whole member.
inline QByteArray gunzipMembers(const QByteArray &data)
{
    z_stream zs {};
    if (inflateInit2(&zs, 15 + 32) != Z_OK)
        return {};
    QByteArray out;
    char buffer[65536];
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(data.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef *>(buffer);
        zs.avail_out = sizeof buffer;
        rc = inflate(&zs, Z_NO_FLUSH);
        out.append(buffer, qsizetype(sizeof buffer - zs.avail_out));
        if (rc == Z_STREAM_END && zs.avail_in > 0)
            rc = inflateReset(&zs);
    }
    inflateEnd(&zs);
    return rc == Z_STREAM_END ? out : QByteArray();
}

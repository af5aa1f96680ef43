#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace services::tarvelo {

// The entity tags this client keeps and sends back. A tag comes from the server and goes back
// in every later request, so only one of the form HTTP gives it (an optional W/, then a quoted
// run of visible bytes other than the quote) and of a sane length is taken; any other counts
// as none, lest one bad answer make every later request fail.
class EntityTag
{
public:
    static constexpr qsizetype MaxBytes = 256;

    [[nodiscard]] static bool isSane(QByteArrayView tag);
    // The tag when it is sane, else empty.
    [[nodiscard]] static QByteArray sane(const QByteArray &tag);
    // Weak comparison: the same opaque text, whether or not either is marked W/ (a proxy in
    // front of the server may weaken the tag of an answer it compressed). Empty tags match
    // nothing.
    [[nodiscard]] static bool weaklyEqual(QByteArrayView a, QByteArrayView b);
};

} // namespace services::tarvelo

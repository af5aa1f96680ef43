#include "services/tarvelo/EntityTag.h"

namespace services::tarvelo {

namespace {

QByteArrayView opaque(QByteArrayView tag)
{
    return tag.startsWith("W/") ? tag.sliced(2) : tag;
}

} // namespace

bool EntityTag::isSane(QByteArrayView tag)
{
    if (tag.size() > MaxBytes)
        return false;
    const QByteArrayView quoted = opaque(tag);
    if (quoted.size() < 2 || !quoted.startsWith('"') || !quoted.endsWith('"'))
        return false;
    // etagc: %x21 / %x23-7E / obs-text (%x80-FF).
    for (const char c : quoted.sliced(1, quoted.size() - 2)) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x21 || u == '"' || u == 0x7f)
            return false;
    }
    return true;
}

QByteArray EntityTag::sane(const QByteArray &tag)
{
    return isSane(tag) ? tag : QByteArray();
}

bool EntityTag::weaklyEqual(QByteArrayView a, QByteArrayView b)
{
    a = opaque(a.trimmed());
    b = opaque(b.trimmed());
    return !a.isEmpty() && a == b;
}

} // namespace services::tarvelo

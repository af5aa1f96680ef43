#include "valueObjects/Text.h"

#include <cstring>
#include <limits>

namespace valueObjects {

Text::Text(const QString &text)
{
    if (text.isNull())
        return;
    const QByteArray utf8 = text.toUtf8();
    copyFrom({utf8.constData(), static_cast<std::size_t>(utf8.size())});
}

Text::Text(const char *utf8)
{
    if (utf8)
        copyFrom(utf8);
}

// Copies always own their bytes, so a Text taken out of a record stays valid on its own.
Text::Text(const Text &other)
{
    if (other.isPresent())
        copyFrom(other.utf8());
}

Text &Text::operator=(const Text &other)
{
    if (this != &other) {
        Text copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Text Text::owned(std::string_view utf8)
{
    Text t;
    t.copyFrom(utf8);
    return t;
}

QString Text::toString() const
{
    if (isAbsent())
        return {};
    if (m_size == 0)
        return QStringLiteral("");
    return QString::fromUtf8(m_data, static_cast<qsizetype>(m_size));
}

QVariant Text::toVariant() const
{
    return isAbsent() ? QVariant() : QVariant(toString());
}

void Text::copyFrom(std::string_view utf8)
{
    release();
    const std::uint32_t size = clampedSize(utf8.size());
    if (size == 0) {
        m_data = "";
        m_state = State::Borrowed; // the empty literal lives forever
        return;
    }
    char *bytes = new char[size];
    std::memcpy(bytes, utf8.data(), size);
    m_data = bytes;
    m_size = size;
    m_state = State::Owned;
}

} // namespace valueObjects

#include "services/tarvelo/PaddedBytes.h"

#include <algorithm>
#include <cstring>

namespace services::tarvelo {

PaddedBytes::PaddedBytes(std::string_view bytes)
{
    append(bytes);
}

void PaddedBytes::reserve(std::size_t size)
{
    const std::size_t wanted = size + Padding;
    if (m_data && wanted <= m_capacity)
        return;
    // Left uninitialised: contents are copied in, and commit() zeroes the padding behind them.
    auto grown = std::make_unique_for_overwrite<char[]>(wanted);
    if (m_size)
        std::memcpy(grown.get(), m_data.get(), m_size);
    std::memset(grown.get() + m_size, 0, Padding);
    m_data = std::move(grown);
    m_capacity = wanted;
}

char *PaddedBytes::appendSpace(std::size_t count)
{
    if (!m_data || m_size + count + Padding > m_capacity)
        reserve(std::max(m_size + count, m_size * 2));
    return m_data.get() + m_size;
}

void PaddedBytes::commit(std::size_t count)
{
    m_size = std::min(m_size + count, m_capacity - Padding);
    // Bytes written past the contents by an earlier, longer fill must not look like input.
    std::memset(m_data.get() + m_size, 0, Padding);
}

void PaddedBytes::append(std::string_view bytes)
{
    if (bytes.empty()) {
        if (!m_data)
            reserve(0);
        return;
    }
    char *dst = appendSpace(bytes.size());
    std::memcpy(dst, bytes.data(), bytes.size());
    commit(bytes.size());
}

} // namespace services::tarvelo

#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace services::tarvelo {

// A growable byte buffer that always keeps spare, zeroed bytes behind its contents, so the
// JSON decoder can read it in place (simdjson reads up to 64 bytes past the end).
class PaddedBytes
{
public:
    static constexpr std::size_t Padding = 64;

    PaddedBytes() = default;
    explicit PaddedBytes(std::string_view bytes);
    PaddedBytes(PaddedBytes &&) noexcept = default;
    PaddedBytes &operator=(PaddedBytes &&) noexcept = default;
    PaddedBytes(const PaddedBytes &) = delete;
    PaddedBytes &operator=(const PaddedBytes &) = delete;

    [[nodiscard]] const char *data() const { return m_data ? m_data.get() : Empty; }
    [[nodiscard]] std::size_t size() const { return m_size; }
    // Bytes available from data(), always at least size() + Padding.
    [[nodiscard]] std::size_t capacity() const { return m_data ? m_capacity : Padding; }
    [[nodiscard]] std::string_view view() const { return {data(), m_size}; }

    // Makes room for at least `size` bytes of contents without moving them again later.
    void reserve(std::size_t size);
    // Space for `count` more bytes; commit() the number actually written there.
    [[nodiscard]] char *appendSpace(std::size_t count);
    void commit(std::size_t count);
    void append(std::string_view bytes);
    void clear() { m_size = 0; }

private:
    static constexpr char Empty[Padding] = {};

    std::unique_ptr<char[]> m_data;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

} // namespace services::tarvelo

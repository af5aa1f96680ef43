#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>
#include <limits>
#include <string_view>

namespace valueObjects {

// A record's text field: absent, or UTF-8 bytes. Bytes decoded from an answer are borrowed
// from the tree's shared text buffer (the record keeps that buffer alive); bytes set by the
// application are owned. Absent and the empty text are different values.
class Text
{
public:
    Text() = default; // absent
    Text(const QString &text); // a null QString is absent, any other (also "") is present
    Text(const char *utf8);
    Text(const Text &other);
    // Moves, destruction and borrowing are inline: the decoder makes about a million texts
    // per country tree, and an out-of-line call for each of these steps showed in its profile.
    Text(Text &&other) noexcept : m_data(other.m_data), m_size(other.m_size), m_state(other.m_state)
    {
        other.m_data = nullptr;
        other.m_size = 0;
        other.m_state = State::Absent;
    }
    Text &operator=(const Text &other);
    Text &operator=(Text &&other) noexcept
    {
        if (this != &other) {
            release();
            m_data = other.m_data;
            m_size = other.m_size;
            m_state = other.m_state;
            other.m_data = nullptr;
            other.m_size = 0;
            other.m_state = State::Absent;
        }
        return *this;
    }
    ~Text() { release(); }

    // Points at bytes owned elsewhere; the caller keeps them alive as long as the Text.
    [[nodiscard]] static Text borrowed(std::string_view utf8)
    {
        Text t;
        t.m_data = utf8.data() ? utf8.data() : "";
        t.m_size = clampedSize(utf8.size());
        t.m_state = State::Borrowed;
        return t;
    }
    [[nodiscard]] static Text owned(std::string_view utf8);

    [[nodiscard]] bool isAbsent() const { return m_state == State::Absent; }
    [[nodiscard]] bool isPresent() const { return m_state != State::Absent; }
    [[nodiscard]] bool isEmpty() const { return m_size == 0; } // absent or ""
    [[nodiscard]] std::string_view utf8() const { return {m_data, m_size}; }
    // A null QString when absent.
    [[nodiscard]] QString toString() const;
    // Null QVariant when absent, else a QString.
    [[nodiscard]] QVariant toVariant() const;

    // Same presence and same bytes: assigning an identical text changes nothing.
    friend bool operator==(const Text &a, const Text &b)
    {
        return a.m_state == State::Absent ? b.m_state == State::Absent
                                          : (b.m_state != State::Absent && a.utf8() == b.utf8());
    }

private:
    enum class State : std::uint8_t { Absent, Borrowed, Owned };
    // Texts longer than 4 GiB cannot come from a phone-sized answer; clamp rather than wrap.
    static std::uint32_t clampedSize(std::size_t size)
    {
        return size > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                                : static_cast<std::uint32_t>(size);
    }
    void release()
    {
        if (m_state == State::Owned)
            delete[] m_data;
        m_data = nullptr;
        m_size = 0;
        m_state = State::Absent;
    }
    void copyFrom(std::string_view utf8);

    const char *m_data = nullptr;
    std::uint32_t m_size = 0;
    State m_state = State::Absent;
};

} // namespace valueObjects

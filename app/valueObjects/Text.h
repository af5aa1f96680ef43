#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>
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
    Text(Text &&other) noexcept;
    Text &operator=(const Text &other);
    Text &operator=(Text &&other) noexcept;
    ~Text();

    // Points at bytes owned elsewhere; the caller keeps them alive as long as the Text.
    [[nodiscard]] static Text borrowed(std::string_view utf8);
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
    void release();
    void copyFrom(std::string_view utf8);

    const char *m_data = nullptr;
    std::uint32_t m_size = 0;
    State m_state = State::Absent;
};

} // namespace valueObjects

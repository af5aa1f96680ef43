#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

// Tells whether a JSON key, fed byte by byte as it stands between its quotes, names an ASCII
// member after unescaping ("\u0073ites" is "sites"); an invalid escape is reported.
class JsonKeyMatcher
{
public:
    explicit JsonKeyMatcher(std::string_view name) : m_name(name) {}

    // Starts a new key.
    void reset()
    {
        m_matched = 0;
        m_mismatch = false;
        m_escape = Escape::None;
    }

    // One byte of the key's text; false when it makes an invalid escape.
    bool feed(char byte)
    {
        const auto c = static_cast<unsigned char>(byte);
        switch (m_escape) {
        case Escape::None:
            if (c == '\\')
                m_escape = Escape::Started;
            else
                match(c);
            return true;
        case Escape::Started:
            m_escape = Escape::None;
            switch (c) {
            case '"': case '\\': case '/': match(c); return true;
            case 'b': match('\b'); return true;
            case 'f': match('\f'); return true;
            case 'n': match('\n'); return true;
            case 'r': match('\r'); return true;
            case 't': match('\t'); return true;
            case 'u':
                m_escape = Escape::Hex;
                m_hexLeft = 4;
                m_hex = 0;
                return true;
            default:
                return false;
            }
        case Escape::Hex: {
            int digit = -1;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            if (digit < 0)
                return false;
            m_hex = m_hex * 16 + static_cast<std::uint32_t>(digit);
            if (--m_hexLeft == 0) {
                m_escape = Escape::None;
                match(m_hex);
            }
            return true;
        }
        }
        return false;
    }

    // Whether the key ended inside an escape (a `\` or `\u` short of its digits).
    [[nodiscard]] bool inEscape() const { return m_escape != Escape::None; }
    // Whether the key fed since reset() is the name.
    [[nodiscard]] bool matches() const { return !m_mismatch && !inEscape() && m_matched == m_name.size(); }

private:
    enum class Escape : std::uint8_t { None, Started, Hex };

    void match(std::uint32_t codeUnit)
    {
        if (!m_mismatch && m_matched < m_name.size() && codeUnit == static_cast<unsigned char>(m_name[m_matched]))
            ++m_matched;
        else
            m_mismatch = true;
    }

    std::string_view m_name;
    std::size_t m_matched = 0;
    bool m_mismatch = false;
    Escape m_escape = Escape::None;
    int m_hexLeft = 0;
    std::uint32_t m_hex = 0;
};

} // namespace platform

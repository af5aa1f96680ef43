#pragma once

#include "text/Utf8.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tarvelo::text {

namespace detail {

// Bytes that JSON does not allow raw inside a string.
inline constexpr std::array<bool, 256> JsonEscapeTable = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c)
        table[c] = true;
    table['"'] = true;
    table['\\'] = true;
    return table;
}();

// Whether any of 8 bytes is a control character, a quote, a backslash or not ASCII. May say
// yes for a plain byte next to one of those (the caller then looks byte by byte), never no
// for one of them.
inline bool needsCare(std::uint64_t x)
{
    constexpr std::uint64_t Ones = 0x0101010101010101ULL;
    constexpr std::uint64_t High = 0x8080808080808080ULL;
    const std::uint64_t control = (x - Ones * 0x20) & ~x;
    const std::uint64_t q = x ^ (Ones * '"');
    const std::uint64_t b = x ^ (Ones * '\\');
    return ((control | ((q - Ones) & ~q) | ((b - Ones) & ~b) | x) & High) != 0;
}

template <class Out>
void appendJsonEscape(Out &out, unsigned char c)
{
    switch (c) {
    case '"': out.put("\\\"", 2); return;
    case '\\': out.put("\\\\", 2); return;
    case '\n': out.put("\\n", 2); return;
    case '\r': out.put("\\r", 2); return;
    case '\t': out.put("\\t", 2); return;
    case '\b': out.put("\\b", 2); return;
    case '\f': out.put("\\f", 2); return;
    default: {
        static constexpr char Hex[] = "0123456789abcdef";
        const char escaped[6] = {'\\', 'u', '0', '0', Hex[c >> 4], Hex[c & 0xf]};
        out.put(escaped, sizeof escaped);
    }
    }
}

// Appends to a std::string.
struct StringOut {
    std::string &s;
    void put(char c) { s.push_back(c); }
    void put(const char *data, std::size_t n) { s.append(data, n); }
};

} // namespace detail

// Writes `bytes` as the inside of a JSON string (no quotes) to `out`, which has put(char) and
// put(const char *, size_t): quote, backslash and control characters escaped, valid UTF-8
// passed through, every byte that is not part of a valid sequence replaced by U+FFFD so the
// output always parses. Plain runs are copied whole, eight bytes are looked at at a time.
template <class Out>
void appendJsonEscaped(Out &out, std::string_view bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *const end = p + bytes.size();
    const auto *run = p;
    auto flush = [&](const unsigned char *upTo) {
        out.put(reinterpret_cast<const char *>(run), static_cast<std::size_t>(upTo - run));
    };
    while (p < end) {
        if (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            if (!detail::needsCare(word)) {
                p += 8;
                continue;
            }
        }
        const unsigned char *const stop = p + std::min<std::ptrdiff_t>(8, end - p);
        while (p < stop) {
            const unsigned char c = *p;
            if (c < 0x80) {
                if (detail::JsonEscapeTable[c]) [[unlikely]] {
                    flush(p);
                    detail::appendJsonEscape(out, c);
                    run = p + 1;
                }
                ++p;
            } else if (const std::size_t n = utf8SequenceLength(p, end)) {
                p += n;
            } else {
                flush(p);
                out.put("\xEF\xBF\xBD", 3);
                run = ++p;
            }
        }
    }
    flush(end);
}

// Appends `bytes` as a quoted JSON string, escaped as appendJsonEscaped does.
inline void appendJsonString(std::string &out, std::string_view bytes)
{
    detail::StringOut sink{out};
    sink.put('"');
    appendJsonEscaped(sink, bytes);
    sink.put('"');
}

} // namespace tarvelo::text

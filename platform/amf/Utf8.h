/*
 * Checks text in one forward pass that skips plain ASCII in blocks and decodes each longer
 * sequence to a code point, so that range rules can be tested on the number itself.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace amf::detail {

// Strict UTF-8 check: no overlong forms, no surrogates, nothing above U+10FFFF.
[[nodiscard]] inline bool isValidUtf8(std::string_view s)
{
    const auto *p = reinterpret_cast<const std::uint8_t *>(s.data());
    const auto *end = p + s.size();
    while (p < end) {
        // Most text is ASCII: skip it eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t chunk;
            std::memcpy(&chunk, p, sizeof chunk);
            // A byte of 0x80 or more has its top bit set, so one mask tests all eight, whatever
            // the byte order.
            if (chunk & 0x8080808080808080ull)
                break;
            p += 8;
        }
        // The block loop can stop exactly at the end, where reading *p would be out of bounds.
        if (p == end)
            break;
        const std::uint8_t c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra = 0;
        std::uint32_t cp = 0;
        std::uint32_t min = 0;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
            min = 0x10000;
        } else {
            return false;
        }
        // The lead byte counts too: with extra = 2, three bytes must remain.
        if (end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // C0 AF decodes to 0x2F, below the two-byte minimum 0x80, so it is overlong; ED A0 80
        // decodes to 0xD800, a surrogate.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        p += extra + 1;
    }
    return true;
}

} // namespace amf::detail

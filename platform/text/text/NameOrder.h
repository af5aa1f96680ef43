#pragma once

#include "text/Utf8.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvelo::text {

// The order in which names of countries and sites are listed, the same in the server and in
// the app: by a key that sets accents and case aside ("Białowieża Forest" sorts as
// "bialowieza forest"), ties broken by the exact bytes. The key folds the Latin letters people
// write names with (Latin-1 Supplement, Latin Extended-A and -B, Latin Extended Additional) to
// their base letters in lower case, spells out the few without one (ł → l, ø → o, æ → ae,
// ß → ss, đ → d, þ → th, ...), drops combining marks, so a name typed decomposed
// ("n" + U+0303) sorts with its precomposed twin, and keeps every other character as it is.
// Keys compare by their UTF-8 bytes, which is code point order. A byte that is not part of a
// valid UTF-8 sequence counts as U+FFFD, as the JSON answers write it, so a reader of the
// answer orders such a name as its writer did.
namespace nameorder_detail {

// U+00C0 to U+024F; an empty entry keeps the character.
inline constexpr std::string_view kLatinFold[] = {
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i", "d", "n", "o", "o", "o",
    "o", "o", "", "o", "u", "u", "u", "u", "y", "th", "ss", "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e",
    "e", "e", "i", "i", "i", "i", "d", "n", "o", "o", "o", "o", "o", "", "o", "u", "u", "u", "u", "y", "th",
    "y", "a", "a", "a", "a", "a", "a", "c", "c", "c", "c", "c", "c", "c", "c", "d", "d", "d", "d", "e", "e",
    "e", "e", "e", "e", "e", "e", "e", "e", "g", "g", "g", "g", "g", "g", "g", "g", "h", "h", "h", "h", "i",
    "i", "i", "i", "i", "i", "i", "i", "i", "i", "ij", "ij", "j", "j", "k", "k", "k", "l", "l", "l", "l", "l",
    "l", "l", "l", "l", "l", "n", "n", "n", "n", "n", "n", "n", "n", "n", "o", "o", "o", "o", "o", "o", "oe",
    "oe", "r", "r", "r", "r", "r", "r", "s", "s", "s", "s", "s", "s", "s", "s", "t", "t", "t", "t", "t", "t",
    "u", "u", "u", "u", "u", "u", "u", "u", "u", "u", "u", "u", "w", "w", "y", "y", "y", "z", "z", "z", "z",
    "z", "z", "s", "b", "b", "b", "b", "", "", "", "c", "c", "", "d", "d", "d", "", "", "", "", "f", "f", "g",
    "", "hv", "", "i", "k", "k", "l", "", "", "n", "n", "o", "o", "o", "oi", "oi", "p", "p", "", "", "", "",
    "", "t", "t", "t", "t", "u", "u", "", "v", "y", "y", "z", "z", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "dz", "dz", "dz", "lj", "lj", "lj", "nj", "nj", "nj", "a", "a", "i", "i", "o", "o", "u", "u", "u",
    "u", "u", "u", "u", "u", "u", "u", "", "a", "a", "a", "a", "ae", "ae", "g", "g", "g", "g", "k", "k", "o",
    "o", "o", "o", "ʒ", "ʒ", "j", "dz", "dz", "dz", "g", "g", "", "", "n", "n", "a", "a", "ae", "ae", "o",
    "o", "a", "a", "a", "a", "e", "e", "e", "e", "i", "i", "i", "i", "o", "o", "o", "o", "r", "r", "r", "r",
    "u", "u", "u", "u", "s", "s", "t", "t", "", "", "h", "h", "n", "d", "ou", "ou", "z", "z", "a", "a", "e",
    "e", "o", "o", "o", "o", "o", "o", "o", "o", "y", "y", "l", "n", "t", "", "", "", "a", "c", "c", "l", "t",
    "s", "z", "", "", "b", "", "", "e", "e", "j", "j", "", "q", "r", "r", "y", "y",
};

// U+1E00 to U+1EFF; an empty entry keeps the character.
inline constexpr std::string_view kLatinAdditionalFold[] = {
    "a", "a", "b", "b", "b", "b", "b", "b", "c", "c", "d", "d", "d", "d", "d", "d", "d", "d", "d", "d", "e",
    "e", "e", "e", "e", "e", "e", "e", "e", "e", "f", "f", "g", "g", "h", "h", "h", "h", "h", "h", "h", "h",
    "h", "h", "i", "i", "i", "i", "k", "k", "k", "k", "k", "k", "l", "l", "l", "l", "l", "l", "l", "l", "m",
    "m", "m", "m", "m", "m", "n", "n", "n", "n", "n", "n", "n", "n", "o", "o", "o", "o", "o", "o", "o", "o",
    "p", "p", "p", "p", "r", "r", "r", "r", "r", "r", "r", "r", "s", "s", "s", "s", "s", "s", "s", "s", "s",
    "s", "t", "t", "t", "t", "t", "t", "t", "t", "u", "u", "u", "u", "u", "u", "u", "u", "u", "u", "v", "v",
    "v", "v", "w", "w", "w", "w", "w", "w", "w", "w", "w", "w", "x", "x", "x", "x", "y", "y", "z", "z", "z",
    "z", "z", "z", "h", "t", "w", "y", "a", "s", "", "", "ss", "", "a", "a", "a", "a", "a", "a", "a", "a",
    "a", "a", "a", "a", "a", "a", "a", "a", "a", "a", "a", "a", "a", "a", "a", "a", "e", "e", "e", "e", "e",
    "e", "e", "e", "e", "e", "e", "e", "e", "e", "e", "e", "i", "i", "i", "i", "o", "o", "o", "o", "o", "o",
    "o", "o", "o", "o", "o", "o", "o", "o", "o", "o", "o", "o", "o", "o", "o", "o", "o", "o", "u", "u", "u",
    "u", "u", "u", "u", "u", "u", "u", "u", "u", "u", "u", "y", "y", "y", "y", "y", "y", "y", "y", "", "", "",
    "", "y", "y",
};


[[nodiscard]] inline bool isCombiningMark(std::uint32_t cp)
{
    return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x1AB0 && cp <= 0x1AFF) || (cp >= 0x1DC0 && cp <= 0x1DFF)
        || (cp >= 0x20D0 && cp <= 0x20FF) || (cp >= 0xFE20 && cp <= 0xFE2F);
}

[[nodiscard]] inline std::uint32_t decode(const unsigned char *p, std::size_t length)
{
    switch (length) {
    case 1:
        return p[0];
    case 2:
        return (std::uint32_t(p[0] & 0x1F) << 6) | (p[1] & 0x3F);
    case 3:
        return (std::uint32_t(p[0] & 0x0F) << 12) | (std::uint32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    default:
        return (std::uint32_t(p[0] & 0x07) << 18) | (std::uint32_t(p[1] & 0x3F) << 12) | (std::uint32_t(p[2] & 0x3F) << 6)
            | (p[3] & 0x3F);
    }
}

} // namespace nameorder_detail

// The key a name sorts by.
[[nodiscard]] inline std::string nameOrderKey(std::string_view name)
{
    using namespace nameorder_detail;
    std::string key;
    key.reserve(name.size());
    const auto *p = reinterpret_cast<const unsigned char *>(name.data());
    const auto *const end = p + name.size();
    while (p < end) {
        if (*p < 0x80) {
            const char c = static_cast<char>(*p++);
            key.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
            continue;
        }
        const std::size_t length = utf8SequenceLength(p, end);
        if (length == 0) {
            key.append("\xEF\xBF\xBD");
            ++p;
            continue;
        }
        const std::uint32_t cp = decode(p, length);
        std::string_view folded;
        if (cp >= 0xC0 && cp <= 0x24F)
            folded = kLatinFold[cp - 0xC0];
        else if (cp >= 0x1E00 && cp <= 0x1EFF)
            folded = kLatinAdditionalFold[cp - 0x1E00];
        if (!folded.empty())
            key.append(folded);
        else if (!isCombiningMark(cp))
            key.append(reinterpret_cast<const char *>(p), length);
        p += length;
    }
    return key;
}

// The name as the JSON answers carry it: every byte that is not part of a valid UTF-8
// sequence replaced by U+FFFD.
[[nodiscard]] inline std::string nameAsWritten(std::string_view name)
{
    if (isValidUtf8(name))
        return std::string(name);
    std::string out;
    out.reserve(name.size() + 8);
    const auto *p = reinterpret_cast<const unsigned char *>(name.data());
    const auto *const end = p + name.size();
    while (p < end) {
        const std::size_t length = utf8SequenceLength(p, end);
        if (length == 0) {
            out.append("\xEF\xBF\xBD");
            ++p;
        } else {
            out.append(reinterpret_cast<const char *>(p), length);
            p += length;
        }
    }
    return out;
}

// Negative, zero or positive as `a` sorts before, with or after `b`; zero only for names
// written alike.
[[nodiscard]] inline int nameOrderCompare(std::string_view a, std::string_view b)
{
    if (const int byKey = nameOrderKey(a).compare(nameOrderKey(b)); byKey != 0)
        return byKey;
    if (isValidUtf8(a) && isValidUtf8(b))
        return a.compare(b);
    return nameAsWritten(a).compare(nameAsWritten(b));
}

// Whether `a` sorts before `b`.
[[nodiscard]] inline bool nameOrderLess(std::string_view a, std::string_view b)
{
    return nameOrderCompare(a, b) < 0;
}

// A name with its key made once, for sorting many: compare these rather than the names when
// each takes part in many comparisons. A name never given sorts as the empty one.
struct NameOrderEntry
{
    std::string key;
    std::string name;

    NameOrderEntry() = default;
    explicit NameOrderEntry(std::string_view n)
        : key(nameOrderKey(n))
        , name(nameAsWritten(n))
    {
    }
    [[nodiscard]] int compare(const NameOrderEntry &other) const
    {
        if (const int byKey = key.compare(other.key); byKey != 0)
            return byKey;
        return name.compare(other.name);
    }
};

} // namespace tarvelo::text

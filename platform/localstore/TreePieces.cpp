/*
 * Turns the index of a tree kept in pieces into text and back. Encoding writes the countries in
 * order, with consecutive site ids folded into runs. Decoding walks the bytes once through a
 * reader that holds the position, and gives up at the first mismatch, so a caller gets a whole
 * index or nothing. Counts read from the bytes are checked against what is left, or against a
 * fixed maximum, before memory is set aside for them. A change to the written form has to be made
 * on both sides, and needs a new version.
 */
#include "localstore/TreePieces.h"

#include <charconv>
#include <limits>

namespace platform {

namespace {

// Line by line: "tarvelo-tree-index 1", the country count, then per country
// "<head length> <sitesAt or -> <site count>", the head's bytes, and the site ids as runs
// ("7+99" is 7 to 106), which is one run per country when the pieces were added in order.
constexpr std::string_view Magic = "tarvelo-tree-index ";
constexpr std::string_view Version = "1";

void appendNumber(std::string &out, std::int64_t n)
{
    // The longest 64-bit value, the lowest one, takes 20 characters, so to_chars has room enough
    // and its error code needs no look.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, n);
    out.append(digits, result.ptr);
}

// Reads what encode() wrote, refusing at the first thing out of place.
class IndexReader
{
public:
    explicit IndexReader(std::string_view bytes) : m_bytes(bytes) {}

    // Moves on only when the text matches. After a false the position is unchanged, which lets
    // decode() use it to test for an optional '-' or '+' and then read something else.
    bool literal(std::string_view text)
    {
        if (m_bytes.substr(m_at, text.size()) != text)
            return false;
        m_at += text.size();
        return true;
    }
    template <class Int>
    bool number(Int &out)
    {
        const char *first = m_bytes.data() + m_at;
        const char *last = m_bytes.data() + m_bytes.size();
        if (first == last || *first == '+' || (*first == '-' && !std::numeric_limits<Int>::is_signed))
            return false;
        // A value too large for Int comes back as an error, so an overlong count is refused
        // instead of wrapping to a small one.
        const auto result = std::from_chars(first, last, out);
        if (result.ec != std::errc())
            return false;
        m_at += static_cast<std::size_t>(result.ptr - first);
        return true;
    }
    bool bytes(std::size_t size, std::string &out)
    {
        // Compared by subtraction because m_at + size could wrap for a huge size; m_at never
        // passes the end.
        if (size > m_bytes.size() - m_at)
            return false;
        out.assign(m_bytes.substr(m_at, size));
        m_at += size;
        return true;
    }
    [[nodiscard]] bool at(char c) const { return m_at < m_bytes.size() && m_bytes[m_at] == c; }
    [[nodiscard]] bool atEnd() const { return m_at == m_bytes.size(); }
    [[nodiscard]] std::size_t left() const { return m_bytes.size() - m_at; }

private:
    std::string_view m_bytes;
    std::size_t m_at = 0;
};

} // namespace

std::string TreeIndex::encode() const
{
    std::string out;
    out.append(Magic).append(Version).push_back('\n');
    appendNumber(out, static_cast<std::int64_t>(countries.size()));
    out.push_back('\n');
    for (const Country &country : countries) {
        appendNumber(out, static_cast<std::int64_t>(country.head.size()));
        out.push_back(' ');
        if (country.sitesAt == std::string::npos)
            out.push_back('-');
        else
            appendNumber(out, static_cast<std::int64_t>(country.sitesAt));
        out.push_back(' ');
        appendNumber(out, static_cast<std::int64_t>(country.sites.size()));
        out.push_back('\n');
        // The head goes in as it is and may hold newlines itself; the length written before it
        // tells the reader where it ends.
        out.append(country.head).push_back('\n');
        for (std::size_t i = 0; i < country.sites.size();) {
            std::size_t j = i + 1;
            // Finds the end of the run that starts at i. The ids 7, 8, 9, 12 give j = 3 first,
            // written as "7+2", and then "12" alone. The test against the maximum keeps the + 1
            // from overflowing.
            while (j < country.sites.size() && country.sites[j - 1] != std::numeric_limits<std::int64_t>::max()
                   && country.sites[j] == country.sites[j - 1] + 1)
                ++j;
            if (i)
                out.push_back(' ');
            appendNumber(out, country.sites[i]);
            if (j - i > 1) {
                out.push_back('+');
                appendNumber(out, static_cast<std::int64_t>(j - i - 1));
            }
            i = j;
        }
        out.push_back('\n');
    }
    return out;
}

bool TreeIndex::looksLikeIndex(std::string_view bytes) { return bytes.substr(0, Magic.size()) == Magic; }

std::optional<TreeIndex> TreeIndex::decode(std::string_view bytes)
{
    IndexReader in(bytes);
    std::size_t countryCount = 0;
    if (!in.literal(Magic) || !in.literal(Version) || !in.literal("\n") || !in.number(countryCount) || !in.literal("\n"))
        return std::nullopt;
    // Every country takes at least eight bytes ("0 - 0\n\n\n"), so a count beyond that is a lie.
    if (countryCount > in.left() / 8)
        return std::nullopt;
    TreeIndex index;
    index.countries.resize(countryCount);
    std::size_t totalSites = 0;
    for (Country &country : index.countries) {
        std::size_t headSize = 0;
        std::size_t siteCount = 0;
        if (!in.number(headSize) || !in.literal(" "))
            return std::nullopt;
        if (in.literal("-")) {
            country.sitesAt = std::string::npos;
        } else if (!in.number(country.sitesAt) || country.sitesAt > headSize) {
            return std::nullopt;
        }
        if (!in.literal(" ") || !in.number(siteCount) || !in.literal("\n"))
            return std::nullopt;
        // totalSites never exceeds MaxSites, so the subtraction cannot wrap. The limit holds for
        // all countries together, not for each one.
        if (siteCount > MaxSites - totalSites || (siteCount && country.sitesAt == std::string::npos))
            return std::nullopt;
        totalSites += siteCount;
        if (!in.bytes(headSize, country.head) || !in.literal("\n"))
            return std::nullopt;
        // Each run takes at least two bytes, which bounds what is reserved before it is read.
        country.sites.reserve(std::min(siteCount, in.left() / 2 + 1));
        while (country.sites.size() < siteCount) {
            if (!country.sites.empty() && !in.literal(" "))
                return std::nullopt;
            std::int64_t start = 0;
            std::int64_t extra = 0;
            if (!in.number(start))
                return std::nullopt;
            if (in.literal("+") && (!in.number(extra) || extra < 1))
                return std::nullopt;
            // A run stands for extra + 1 ids, which must fit in what the country still lacks: with
            // three ids to come, "7+2" passes and "7+3" is refused. The second test keeps start +
            // step from overflowing below.
            if (static_cast<std::uint64_t>(extra) >= siteCount - country.sites.size()
                || start > std::numeric_limits<std::int64_t>::max() - extra)
                return std::nullopt;
            for (std::int64_t step = 0; step <= extra; ++step)
                country.sites.push_back(start + step);
        }
        if (!in.literal("\n"))
            return std::nullopt;
    }
    if (!in.atEnd())
        return std::nullopt;
    return index;
}

} // namespace platform

#include "RecordJson.h"

#include "Comments.h"
#include "Countries.h"
#include "SetSightingReturn.h"
#include "Sites.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace valueObjects::RecordJson {

namespace {

// Writes into a string sized up front, through a raw cursor: the writer puts out some tens
// of megabytes in small pieces, and std::string's own appends did not inline.
class JsonOut
{
public:
    // Appends behind the string's current contents, expecting about `expected` more bytes.
    JsonOut(std::string &target, std::size_t expected) : m_target(target), m_used(target.size())
    {
        m_target.resize(m_used + expected);
    }
    JsonOut(const JsonOut &) = delete;
    JsonOut &operator=(const JsonOut &) = delete;
    ~JsonOut() { m_target.resize(m_used); }

    void put(char c)
    {
        if (m_used == m_target.size())
            grow(1);
        m_target[m_used++] = c;
    }
    void put(const char *data, std::size_t n)
    {
        if (m_target.size() - m_used < n)
            grow(n);
        std::memcpy(m_target.data() + m_used, data, n);
        m_used += n;
    }
    void put(std::string_view bytes) { put(bytes.data(), bytes.size()); }
    template <std::size_t N>
    void lit(const char (&text)[N])
    {
        put(text, N - 1);
    }

private:
    void grow(std::size_t n) { m_target.resize(std::max(m_target.size() * 2, m_used + n + 64)); }

    std::string &m_target;
    std::size_t m_used;
};

// Bytes that JSON does not allow raw inside a string.
constexpr std::array<bool, 256> EscapeTable = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c)
        table[c] = true;
    table['"'] = true;
    table['\\'] = true;
    return table;
}();

void appendEscape(JsonOut &out, unsigned char c)
{
    switch (c) {
    case '"': out.lit("\\\""); return;
    case '\\': out.lit("\\\\"); return;
    case '\n': out.lit("\\n"); return;
    case '\r': out.lit("\\r"); return;
    case '\t': out.lit("\\t"); return;
    case '\b': out.lit("\\b"); return;
    case '\f': out.lit("\\f"); return;
    default: {
        static constexpr char Hex[] = "0123456789abcdef";
        const char escaped[6] = {'\\', 'u', '0', '0', Hex[c >> 4], Hex[c & 0xf]};
        out.put(escaped, sizeof escaped);
    }
    }
}

// Length of the valid UTF-8 sequence starting at p (a byte >= 0x80), or 0 when the bytes
// there are not one: overlong forms, surrogates and values above U+10FFFF are not.
std::size_t validSequenceLength(const unsigned char *p, const unsigned char *end)
{
    const unsigned char c = p[0];
    auto cont = [&](std::size_t i) { return p + i < end && (p[i] & 0xC0) == 0x80; };
    if (c >= 0xC2 && c <= 0xDF)
        return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(1) || !cont(2))
            return 0;
        if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] > 0x9F))
            return 0;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3))
            return 0;
        if ((c == 0xF0 && p[1] < 0x90) || (c == 0xF4 && p[1] > 0x8F))
            return 0;
        return 4;
    }
    return 0;
}

// Whether any of 8 bytes is a control character, a quote, a backslash or not ASCII. May
// say yes for a plain byte next to one of those (the caller then looks byte by byte), never
// no for one of them.
bool needsCare(std::uint64_t x)
{
    constexpr std::uint64_t Ones = 0x0101010101010101ULL;
    constexpr std::uint64_t High = 0x8080808080808080ULL;
    const std::uint64_t control = (x - Ones * 0x20) & ~x;
    const std::uint64_t q = x ^ (Ones * '"');
    const std::uint64_t b = x ^ (Ones * '\\');
    return ((control | ((q - Ones) & ~q) | ((b - Ones) & ~b) | x) & High) != 0;
}

// One pass: plain runs are copied whole, escapes written, valid UTF-8 sequences kept and
// any other byte replaced by U+FFFD.
void appendEscaped(JsonOut &out, std::string_view text)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const auto *const end = p + text.size();
    const auto *run = p;
    auto flush = [&](const unsigned char *upTo) {
        out.put(reinterpret_cast<const char *>(run), static_cast<std::size_t>(upTo - run));
    };
    while (p < end) {
        if (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            if (!needsCare(word)) {
                p += 8;
                continue;
            }
        }
        const unsigned char *const stop = p + std::min<std::ptrdiff_t>(8, end - p);
        while (p < stop) {
            const unsigned char c = *p;
            if (c < 0x80) {
                if (EscapeTable[c]) [[unlikely]] {
                    flush(p);
                    appendEscape(out, c);
                    run = p + 1;
                }
                ++p;
            } else if (const std::size_t n = validSequenceLength(p, end)) {
                p += n;
            } else {
                flush(p);
                out.lit("\xEF\xBF\xBD");
                run = ++p;
            }
        }
    }
    flush(end);
}

void appendText(JsonOut &out, const Text &text)
{
    if (text.isAbsent()) {
        out.lit("null");
        return;
    }
    out.put('"');
    appendEscaped(out, text.utf8());
    out.put('"');
}

void appendTextList(JsonOut &out, const TextListPtr &list)
{
    if (!list) {
        out.lit("null");
        return;
    }
    out.put('[');
    bool first = true;
    for (const Text &t : *list) {
        if (!first)
            out.put(',');
        first = false;
        appendText(out, t);
    }
    out.put(']');
}

// The untyped field holds compact JSON made by the decoder or by QJsonDocument.
void appendRawJson(JsonOut &out, const Text &json)
{
    if (json.isAbsent() || json.utf8().empty())
        out.lit("null");
    else
        out.put(json.utf8());
}

void appendRecord(JsonOut &out, const Comments &c);
void appendRecord(JsonOut &out, const Sites &s);
void appendRecord(JsonOut &out, const Countries &c);
void appendRecord(JsonOut &out, const SetSightingReturn &r);
std::size_t estimate(const Comments &c);
std::size_t estimate(const Sites &s);
std::size_t estimate(const Countries &c);
std::size_t estimate(const SetSightingReturn &r);

void appendRecord(JsonOut &out, const Comments &c)
{
    out.lit("{\"sessionStatus\":");
    appendText(out, c.sessionStatus());
    out.lit(",\"site\":");
    appendText(out, c.site());
    out.lit(",\"author\":");
    appendText(out, c.author());
    out.lit(",\"index\":");
    appendText(out, c.index());
    out.lit(",\"_explicitType\":");
    appendText(out, c._explicitType());
    out.lit(",\"comment\":");
    appendText(out, c.comment());
    out.lit(",\"date\":");
    appendText(out, c.date());
    out.put('}');
}

template <class P>
void appendRecordList(JsonOut &out, const ObservableList<P> *list)
{
    if (!list) {
        out.lit("null");
        return;
    }
    out.put('[');
    bool first = true;
    for (const P &record : *list) {
        if (!record)
            continue;
        if (!first)
            out.put(',');
        first = false;
        appendRecord(out, *record);
    }
    out.put(']');
}

void appendRecord(JsonOut &out, const Sites &s)
{
    out.lit("{\"sessionStatus\":");
    appendText(out, s.sessionStatus());
    out.lit(",\"site\":");
    appendText(out, s.site());
    out.lit(",\"index\":");
    appendText(out, s.index());
    out.lit(",\"location\":");
    appendText(out, s.location());
    out.lit(",\"description\":");
    appendText(out, s.description());
    out.lit(",\"mapURL\":");
    appendText(out, s.mapURL());
    out.lit(",\"_explicitType\":");
    appendText(out, s._explicitType());
    out.lit(",\"date\":");
    appendRawJson(out, s.dateJson());
    out.lit(",\"comments\":");
    appendRecordList(out, s.comments().get());
    out.lit(",\"country\":");
    appendText(out, s.country());
    out.lit(",\"observations\":");
    appendText(out, s.observations());
    out.put('}');
}

void appendRecord(JsonOut &out, const Countries &c)
{
    out.lit("{\"site\":");
    appendText(out, c.site());
    out.lit(",\"comments\":");
    appendTextList(out, c.comments());
    out.lit(",\"sessionStatus\":");
    appendText(out, c.sessionStatus());
    out.lit(",\"sites\":");
    appendRecordList(out, c.sites().get());
    out.lit(",\"index\":");
    appendText(out, c.index());
    out.lit(",\"mapURL\":");
    appendText(out, c.mapURL());
    out.lit(",\"_explicitType\":");
    appendText(out, c._explicitType());
    out.lit(",\"country\":");
    appendText(out, c.country());
    out.put('}');
}

void appendRecord(JsonOut &out, const SetSightingReturn &r)
{
    out.lit("{\"sessionStatus\":");
    appendText(out, r.sessionStatus());
    out.lit(",\"site\":");
    appendText(out, r.site());
    out.lit(",\"index\":");
    appendText(out, r.index());
    out.lit(",\"mapURL\":");
    appendText(out, r.mapURL());
    out.lit(",\"_explicitType\":");
    appendText(out, r._explicitType());
    out.lit(",\"comments\":");
    appendTextList(out, r.comments());
    out.put('}');
}

// Size estimate so the output is allocated once: text bytes plus keys and punctuation.
// Escapes make it grow only for texts that need them.
constexpr std::size_t FieldOverhead = 20;

std::size_t estimate(const Text &t) { return t.utf8().size() + FieldOverhead; }

std::size_t estimate(const TextListPtr &list)
{
    std::size_t n = FieldOverhead;
    if (list)
        for (const Text &t : *list)
            n += t.utf8().size() + 3;
    return n;
}

std::size_t estimate(const Comments &c)
{
    return estimate(c.sessionStatus()) + estimate(c.site()) + estimate(c.author()) + estimate(c.index())
        + estimate(c._explicitType()) + estimate(c.comment()) + estimate(c.date());
}

template <class P>
std::size_t estimateList(const ObservableList<P> *list)
{
    std::size_t n = FieldOverhead;
    if (list)
        for (const P &record : *list)
            if (record)
                n += estimate(*record) + 1;
    return n;
}

std::size_t estimate(const Sites &s)
{
    return estimate(s.sessionStatus()) + estimate(s.site()) + estimate(s.index()) + estimate(s.location())
        + estimate(s.description()) + estimate(s.mapURL()) + estimate(s._explicitType()) + estimate(s.dateJson())
        + estimateList(s.comments().get()) + estimate(s.country()) + estimate(s.observations());
}

std::size_t estimate(const Countries &c)
{
    return estimate(c.site()) + estimate(c.comments()) + estimate(c.sessionStatus()) + estimateList(c.sites().get())
        + estimate(c.index()) + estimate(c.mapURL()) + estimate(c._explicitType()) + estimate(c.country());
}

std::size_t estimate(const SetSightingReturn &r)
{
    return estimate(r.sessionStatus()) + estimate(r.site()) + estimate(r.index()) + estimate(r.mapURL())
        + estimate(r._explicitType()) + estimate(r.comments());
}

template <class P>
std::string writeList(const ObservableList<P> &list)
{
    std::string text;
    {
        JsonOut out(text, estimateList(&list));
        appendRecordList(out, &list);
    }
    return text;
}

} // namespace

void appendString(std::string &out, std::string_view text)
{
    JsonOut json(out, text.size() + 2);
    json.put('"');
    appendEscaped(json, text);
    json.put('"');
}

std::string writeCountries(const CountriesList &countries) { return writeList(countries); }
std::string writeSites(const SitesList &sites) { return writeList(sites); }
std::string writeComments(const CommentsList &comments) { return writeList(comments); }
std::string writeSetSightingReturns(const SetSightingReturnList &returns) { return writeList(returns); }

std::string writeTree(const CountryTree &tree)
{
    return tree ? writeCountries(*tree) : std::string("null");
}

} // namespace valueObjects::RecordJson

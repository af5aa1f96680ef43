#include "RecordJson.h"

#include "Comments.h"
#include "Countries.h"
#include "SetSightingReturn.h"
#include "Sites.h"

#include <simdjson.h>

#include <array>

namespace valueObjects::RecordJson {

namespace {

// Bytes that JSON does not allow raw inside a string.
constexpr std::array<bool, 256> EscapeTable = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c)
        table[c] = true;
    table['"'] = true;
    table['\\'] = true;
    return table;
}();

void appendEscape(std::string &out, unsigned char c)
{
    switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    default: {
        static constexpr char Hex[] = "0123456789abcdef";
        const char escaped[6] = {'\\', 'u', '0', '0', Hex[c >> 4], Hex[c & 0xf]};
        out.append(escaped, sizeof escaped);
    }
    }
}

void appendEscapedValid(std::string &out, std::string_view text)
{
    const char *p = text.data();
    const char *const end = p + text.size();
    const char *run = p;
    for (; p < end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (EscapeTable[c]) [[unlikely]] {
            out.append(run, static_cast<std::size_t>(p - run));
            appendEscape(out, c);
            run = p + 1;
        }
    }
    out.append(run, static_cast<std::size_t>(end - run));
}

// Length of the valid UTF-8 sequence starting at p, or 0 when the bytes there are not one.
std::size_t validSequenceLength(const unsigned char *p, const unsigned char *end)
{
    const unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    auto cont = [&](std::size_t i) { return p + i < end && (p[i] & 0xC0) == 0x80; };
    if (c >= 0xC2 && c <= 0xDF)
        return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(1) || !cont(2))
            return 0;
        if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] > 0x9F)) // overlong, surrogate
            return 0;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3))
            return 0;
        if ((c == 0xF0 && p[1] < 0x90) || (c == 0xF4 && p[1] > 0x8F)) // overlong, above U+10FFFF
            return 0;
        return 4;
    }
    return 0;
}

// Slow path for texts that are not valid UTF-8: each offending byte becomes U+FFFD.
void appendEscapedRepaired(std::string &out, std::string_view text)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const auto *const end = p + text.size();
    while (p < end) {
        const std::size_t n = validSequenceLength(p, end);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++p;
        } else if (n == 1) {
            if (EscapeTable[*p])
                appendEscape(out, *p);
            else
                out.push_back(static_cast<char>(*p));
            ++p;
        } else {
            out.append(reinterpret_cast<const char *>(p), n);
            p += n;
        }
    }
}

void appendText(std::string &out, const Text &text)
{
    if (text.isAbsent())
        out += "null";
    else
        appendString(out, text.utf8());
}

void appendTextList(std::string &out, const TextListPtr &list)
{
    if (!list) {
        out += "null";
        return;
    }
    out.push_back('[');
    bool first = true;
    for (const Text &t : *list) {
        if (!first)
            out.push_back(',');
        first = false;
        appendText(out, t);
    }
    out.push_back(']');
}

// The untyped field holds compact JSON made by the decoder or by QJsonDocument.
void appendRawJson(std::string &out, const Text &json)
{
    if (json.isAbsent() || json.utf8().empty())
        out += "null";
    else
        out.append(json.utf8());
}

void appendRecord(std::string &out, const Comments &c);
void appendRecord(std::string &out, const Sites &s);
void appendRecord(std::string &out, const Countries &c);
void appendRecord(std::string &out, const SetSightingReturn &r);
std::size_t estimate(const Comments &c);
std::size_t estimate(const Sites &s);
std::size_t estimate(const Countries &c);
std::size_t estimate(const SetSightingReturn &r);

void appendRecord(std::string &out, const Comments &c)
{
    out += "{\"sessionStatus\":";
    appendText(out, c.sessionStatus());
    out += ",\"site\":";
    appendText(out, c.site());
    out += ",\"author\":";
    appendText(out, c.author());
    out += ",\"index\":";
    appendText(out, c.index());
    out += ",\"_explicitType\":";
    appendText(out, c._explicitType());
    out += ",\"comment\":";
    appendText(out, c.comment());
    out += ",\"date\":";
    appendText(out, c.date());
    out.push_back('}');
}

template <class P>
void appendRecordList(std::string &out, const ObservableList<P> *list)
{
    if (!list) {
        out += "null";
        return;
    }
    out.push_back('[');
    bool first = true;
    for (const P &record : *list) {
        if (!record)
            continue;
        if (!first)
            out.push_back(',');
        first = false;
        appendRecord(out, *record);
    }
    out.push_back(']');
}

void appendRecord(std::string &out, const Sites &s)
{
    out += "{\"sessionStatus\":";
    appendText(out, s.sessionStatus());
    out += ",\"site\":";
    appendText(out, s.site());
    out += ",\"index\":";
    appendText(out, s.index());
    out += ",\"location\":";
    appendText(out, s.location());
    out += ",\"description\":";
    appendText(out, s.description());
    out += ",\"mapURL\":";
    appendText(out, s.mapURL());
    out += ",\"_explicitType\":";
    appendText(out, s._explicitType());
    out += ",\"date\":";
    appendRawJson(out, s.dateJson());
    out += ",\"comments\":";
    appendRecordList(out, s.comments().get());
    out += ",\"country\":";
    appendText(out, s.country());
    out += ",\"observations\":";
    appendText(out, s.observations());
    out.push_back('}');
}

void appendRecord(std::string &out, const Countries &c)
{
    out += "{\"site\":";
    appendText(out, c.site());
    out += ",\"comments\":";
    appendTextList(out, c.comments());
    out += ",\"sessionStatus\":";
    appendText(out, c.sessionStatus());
    out += ",\"sites\":";
    appendRecordList(out, c.sites().get());
    out += ",\"index\":";
    appendText(out, c.index());
    out += ",\"mapURL\":";
    appendText(out, c.mapURL());
    out += ",\"_explicitType\":";
    appendText(out, c._explicitType());
    out += ",\"country\":";
    appendText(out, c.country());
    out.push_back('}');
}

void appendRecord(std::string &out, const SetSightingReturn &r)
{
    out += "{\"sessionStatus\":";
    appendText(out, r.sessionStatus());
    out += ",\"site\":";
    appendText(out, r.site());
    out += ",\"index\":";
    appendText(out, r.index());
    out += ",\"mapURL\":";
    appendText(out, r.mapURL());
    out += ",\"_explicitType\":";
    appendText(out, r._explicitType());
    out += ",\"comments\":";
    appendTextList(out, r.comments());
    out.push_back('}');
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
    std::string out;
    out.reserve(estimateList(&list));
    appendRecordList(out, &list);
    return out;
}

} // namespace

void appendString(std::string &out, std::string_view text)
{
    out.push_back('"');
    if (simdjson::validate_utf8(text.data(), text.size())) [[likely]]
        appendEscapedValid(out, text);
    else
        appendEscapedRepaired(out, text);
    out.push_back('"');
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

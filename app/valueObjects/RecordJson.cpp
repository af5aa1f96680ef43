#include "valueObjects/RecordJson.h"

#include "valueObjects/Comments.h"
#include "valueObjects/Countries.h"
#include "valueObjects/SetSightingReturn.h"
#include "valueObjects/Sites.h"

#include "text/JsonString.h"

#include <algorithm>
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

void appendText(JsonOut &out, const Text &text)
{
    if (text.isAbsent()) {
        out.lit("null");
        return;
    }
    out.put('"');
    tarvelo::text::appendJsonEscaped(out, text.utf8());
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

void appendString(std::string &out, std::string_view text) { tarvelo::text::appendJsonString(out, text); }

std::string writeCountries(const CountriesList &countries) { return writeList(countries); }
std::string writeSites(const SitesList &sites) { return writeList(sites); }
std::string writeComments(const CommentsList &comments) { return writeList(comments); }
std::string writeSetSightingReturns(const SetSightingReturnList &returns) { return writeList(returns); }

std::string writeTree(const CountryTree &tree)
{
    return tree ? writeCountries(*tree) : std::string("null");
}

} // namespace valueObjects::RecordJson

/*
 * Turns lists of records into compact JSON text. Each public list writer goes through writeList,
 * which walks the records twice: once to estimate the size, once to write through a JsonOut cursor
 * into a string of that size. Both walks follow the record's field descriptors and pick an
 * overload by descriptor type, so the field list alone decides keys and order. Record lists
 * recurse back into appendRecord, and so nested records take the same path. A low estimate costs
 * only a regrowth, never correctness.
 */
#include "valueObjects/RecordJson.h"

#include "valueObjects/Comments.h"
#include "valueObjects/Countries.h"
#include "valueObjects/SetSightingReturn.h"
#include "valueObjects/Sites.h"

#include "text/JsonString.h"

#include <algorithm>
#include <charconv>
#include <cmath>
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
        // The bytes from m_used onward are filler until written, so the target must not be read
        // while this object lives.
        m_target.resize(m_used + expected);
    }
    JsonOut(const JsonOut &) = delete;
    JsonOut &operator=(const JsonOut &) = delete;
    // Cuts off the unused filler; until this runs the string is longer than its JSON.
    ~JsonOut() { m_target.resize(m_used); }

    void put(char c)
    {
        if (m_used == m_target.size())
            grow(1);
        m_target[m_used++] = c;
    }
    void put(const char *data, std::size_t n)
    {
        // m_used never exceeds the size, so this unsigned subtraction cannot wrap.
        if (m_target.size() - m_used < n)
            grow(n);
        std::memcpy(m_target.data() + m_used, data, n);
        m_used += n;
    }
    void put(std::string_view bytes) { put(bytes.data(), bytes.size()); }
    template <std::size_t N>
    void lit(const char (&text)[N])
    {
        // N counts the literal's closing zero byte: "null" has N = 5 and puts 4 bytes.
        put(text, N - 1);
    }

private:
    // Doubling keeps repeated small puts cheap, while the second term covers one large piece: size
    // 100, m_used 90 and n 500 give max(200, 654) = 654.
    void grow(std::size_t n) { m_target.resize(std::max(m_target.size() * 2, m_used + n + 64)); }

    std::string &m_target;
    std::size_t m_used;
};

void appendText(JsonOut &out, const Text &text)
{
    // Absent and empty stay distinct: null for the first, "" for the second.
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

// The shortest text that reads back as the same double; the records hold finite numbers only.
void appendNumber(JsonOut &out, std::optional<double> number)
{
    // JSON has no form for NaN or infinity, so both are written like an unknown number.
    if (!number || !std::isfinite(*number)) {
        out.lit("null");
        return;
    }
    // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308,
    // so the conversion cannot run out of room.
    char digits[32];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, *number);
    out.put(digits, std::size_t(end.ptr - digits));
}

// The untyped field holds compact JSON made by the decoder or by QJsonDocument.
void appendRawJson(JsonOut &out, const Text &json)
{
    // An empty text would leave a key with no value behind it, which is not valid JSON.
    if (json.isAbsent() || json.utf8().empty())
        out.lit("null");
    else
        out.put(json.utf8());
}

// Declared ahead because records hold lists of records: the list functions call these two, and
// they call the list functions.
template <class R>
void appendRecord(JsonOut &out, const R &r);
template <class R>
std::size_t estimate(const R &r);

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
        // Null entries are dropped, not written as null. The flag changes only after this check,
        // so a null, A, B list gives [A,B] without a stray comma.
        if (!record)
            continue;
        if (!first)
            out.put(',');
        first = false;
        appendRecord(out, *record);
    }
    out.put(']');
}

// S is the class that declares the field and may be a base of R, hence the two separate
// parameters.
template <class R, class S>
void appendValue(JsonOut &out, const R &r, const TextField<S> &f)
{
    appendText(out, (r.*f.get)());
}
template <class R, class S>
void appendValue(JsonOut &out, const R &r, const UntypedField<S> &f)
{
    appendRawJson(out, (r.*f.getJson)());
}
template <class R, class S>
void appendValue(JsonOut &out, const R &r, const OptionalNumberField<S> &f)
{
    appendNumber(out, (r.*f.get)());
}
template <class R, class S>
void appendValue(JsonOut &out, const R &r, const TextListField<S> &f)
{
    appendTextList(out, (r.*f.get)());
}
template <class R, class S, class E>
void appendValue(JsonOut &out, const R &r, const RecordListField<S, E> &f)
{
    appendRecordList(out, (r.*f.get)().get());
}

// The data fields in declared order, from the record's field list.
template <class R>
void appendRecord(JsonOut &out, const R &r)
{
    out.put('{');
    std::apply(
        [&](const auto &first, const auto &...rest) {
            // From `,"name":` this writes the 7 bytes after the comma. The lambda needs a first
            // field, so a record without fields does not compile.
            out.put(first.jsonKey.data() + 1, first.jsonKey.size() - 1); // no comma before the first member
            appendValue(out, r, first);
            ((out.put(rest.jsonKey), appendValue(out, r, rest)), ...);
        },
        FieldsOf<R>);
    out.put('}');
}

// Size estimate so the output is allocated once: text bytes plus keys and punctuation.
// Escapes make it grow only for texts that need them.
constexpr std::size_t FieldOverhead = 20;
constexpr std::size_t NumberBytes = 24;

std::size_t estimate(const Text &t) { return t.utf8().size() + FieldOverhead; }

std::size_t estimate(const TextListPtr &list)
{
    // Each text adds 3 for its two quotes and a comma: "ab" and "cde" give 20 + 5 + 6 = 31, for 12
    // bytes really written.
    std::size_t n = FieldOverhead;
    if (list)
        for (const Text &t : *list)
            n += t.utf8().size() + 3;
    return n;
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

template <class R, class S>
std::size_t estimateValue(const R &r, const TextField<S> &f)
{
    return estimate((r.*f.get)());
}
template <class R, class S>
std::size_t estimateValue(const R &r, const UntypedField<S> &f)
{
    return estimate((r.*f.getJson)());
}
template <class R, class S>
std::size_t estimateValue(const R &, const OptionalNumberField<S> &)
{
    return FieldOverhead + NumberBytes;
}
template <class R, class S>
std::size_t estimateValue(const R &r, const TextListField<S> &f)
{
    return estimate((r.*f.get)());
}
template <class R, class S, class E>
std::size_t estimateValue(const R &r, const RecordListField<S, E> &f)
{
    // This getter resolves a deferred list, so the size pass already triggers the read and the
    // writing pass finds the list in place.
    return estimateList((r.*f.get)().get());
}

template <class R>
std::size_t estimate(const R &r)
{
    return std::apply([&](const auto &...f) { return (estimateValue(r, f) + ...); }, FieldsOf<R>);
}

template <class P>
std::string writeList(const ObservableList<P> &list)
{
    std::string text;
    {
        // The inner block ends the writer before the return, so the string is trimmed by the time
        // it is handed back.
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
    // A null tree gives null, while an empty one gives [].
    return tree ? writeCountries(*tree) : std::string("null");
}

} // namespace valueObjects::RecordJson

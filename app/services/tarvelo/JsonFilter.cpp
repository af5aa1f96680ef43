#include "services/tarvelo/JsonFilter.h"

#include "valueObjects/Comments.h"
#include "valueObjects/Countries.h"
#include "valueObjects/JsonValueText.h"
#include "valueObjects/RecordFields.h"
#include "valueObjects/RecordJson.h"
#include "valueObjects/SetSightingReturn.h"
#include "valueObjects/Sites.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>
#include <utility>
#include <new>

namespace services::tarvelo {

namespace od = simdjson::ondemand;
using namespace valueObjects;

static_assert(PaddedBytes::Padding >= simdjson::SIMDJSON_PADDING, "the decoder reads past the end of its input");

namespace {

// Thrown inside the decoder when the answer is not one this client accepts; never escapes it.
struct Refusal {
    QString message;
};

[[noreturn]] void refuse(QString message) { throw Refusal{std::move(message)}; }

// The element of an iteration, by reference: copying simdjson's small iterator structs
// piecewise costs store-forwarding stalls on every field.
template <class T>
T &checked(simdjson::simdjson_result<T> &result)
{
    if (const simdjson::error_code error = result.error())
        throw simdjson::simdjson_error(error);
    return result.value_unsafe();
}

// One parser per thread, reused so its buffers are allocated (and paged in) once.
od::parser &threadParser()
{
    thread_local od::parser parser;
    return parser;
}

QString typeName(od::json_type type)
{
    switch (type) {
    case od::json_type::array: return QStringLiteral("an array");
    case od::json_type::object: return QStringLiteral("an object");
    case od::json_type::number: return QStringLiteral("a number");
    case od::json_type::string: return QStringLiteral("a text");
    case od::json_type::boolean: return QStringLiteral("a boolean");
    case od::json_type::null: return QStringLiteral("null");
    }
    return QStringLiteral("an unknown value");
}

QString invalidJson(simdjson::error_code code)
{
    if (code == simdjson::UTF8_ERROR)
        return QStringLiteral("the answer is not valid UTF-8");
    if (code == simdjson::EMPTY)
        return QStringLiteral("the answer is empty");
    return QStringLiteral("the answer is not valid JSON (%1)").arg(QLatin1String(simdjson::error_message(code)));
}

// The number's text as the server wrote it, checked against JSON's number grammar: the
// parser only marks where a scalar starts, so "12abc" must be caught here.
std::string_view checkedNumber(std::string_view token)
{
    while (!token.empty() && (token.back() == ' ' || token.back() == '\t' || token.back() == '\n' || token.back() == '\r'))
        token.remove_suffix(1);
    const auto digit = [&](std::size_t i) { return i < token.size() && token[i] >= '0' && token[i] <= '9'; };
    std::size_t i = 0;
    if (i < token.size() && token[i] == '-')
        ++i;
    if (!digit(i))
        refuse(QStringLiteral("the answer is not valid JSON (malformed number)"));
    if (token[i] == '0')
        ++i;
    else
        while (digit(i))
            ++i;
    if (i < token.size() && token[i] == '.') {
        ++i;
        if (!digit(i))
            refuse(QStringLiteral("the answer is not valid JSON (malformed number)"));
        while (digit(i))
            ++i;
    }
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        if (i < token.size() && (token[i] == '+' || token[i] == '-'))
            ++i;
        if (!digit(i))
            refuse(QStringLiteral("the answer is not valid JSON (malformed number)"));
        while (digit(i))
            ++i;
    }
    if (i != token.size())
        refuse(QStringLiteral("the answer is not valid JSON (malformed number)"));
    return token;
}

// A key as the input holds it, compared in place: no copy and no length scan for the usual
// keys, which have no escapes. `raw` points just past the opening quote.
struct RawKey {
    const char *raw;
    [[nodiscard]] bool is(std::string_view name) const
    {
        // Equal bytes followed by the closing quote: the key is exactly `name` (field names
        // hold no quote or backslash, so that quote cannot be an escaped one).
        return std::memcmp(raw, name.data(), name.size()) == 0 && raw[name.size()] == '"';
    }
};

// A key that had escapes, after unescaping.
struct UnescapedKey {
    std::string_view key;
    [[nodiscard]] bool is(std::string_view name) const { return key == name; }
};

bool hasEscape(const char *raw)
{
    for (const char *p = raw; *p != '"'; ++p) // the closing quote is there: the parser checked it
        if (*p == '\\')
            return true;
    return false;
}

template <class R>
using ListOf = std::shared_ptr<ObservableList<std::shared_ptr<R>>>;

// Builds the records of one answer. All texts go into one buffer (the arena) that the
// records share; it is sized to the input, which bounds every text written into it:
// unescaping never lengthens a string, and numbers are kept as written. Texts with nothing to
// unescape point into the input during the walk and are copied into the arena only after it
// (keepTexts()), once the parser's index has been let go: the index (about half the input's
// size) and the copied texts are then never in memory at the same time.
class Decoder
{
public:
    Decoder(od::parser &parser, const char *input, std::size_t inputSize)
        : m_parser(parser)
        , m_input(input)
        , m_inputSize(inputSize)
        , m_arena(std::make_shared_for_overwrite<char[]>(inputSize + simdjson::SIMDJSON_PADDING))
        , m_cursor(reinterpret_cast<std::uint8_t *>(m_arena.get()))
        , m_end(m_cursor + inputSize)
        , m_storage(m_arena)
    {
    }

    template <class R>
    ListOf<R> topLevel(od::document &doc)
    {
        if (doc.type().value() != od::json_type::array)
            refuse(QStringLiteral("the answer is not a JSON array"));
        auto list = ObservableList<std::shared_ptr<R>>::create();
        for (auto element : doc.get_array()) {
            od::value &v = checked(element);
            list->appendSilently(record<R>(v, "the answer"));
        }
        // At the end the parser reports that no token is left; anything else is trailing content.
        if (doc.current_location().error() != simdjson::OUT_OF_BOUNDS)
            refuse(QStringLiteral("the answer is not valid JSON (content after the array)"));
        return list;
    }

    // Copies the texts that still point into the input into the arena, so the records no
    // longer need the input. Equal texts shared during the walk stay shared.
    template <class R>
    void keepTexts(const ObservableList<std::shared_ptr<R>> &list)
    {
        for (const std::shared_ptr<R> &rec : list)
            if (rec)
                keepRecordTexts(*rec);
    }

private:
    // The record's own texts, then those of the records in its record lists.
    template <class R>
    void keepRecordTexts(R &r)
    {
        forEachField<R>([&](const auto &f) {
            using F = std::decay_t<decltype(f)>;
            if constexpr (requires { f.slot; }) {
                keepText(r.*f.slot);
            } else if constexpr (IsRecordListField<F>::value) {
                if (const auto &list = (r.*f.get)())
                    keepTexts(*list);
            }
        });
    }

    void keepText(Text &t)
    {
        const std::string_view s = t.utf8();
        if (t.isPresent() && s.data() >= m_input && s.data() < m_input + m_inputSize)
            t = copyOnce(s);
    }

    // A text copied into the arena. A short one equal to one copied recently (an author, a
    // date, a type name: they repeat across records) shares that copy instead.
    Text copyOnce(std::string_view s)
    {
        if (s.size() > SharedTextBytes)
            return copy(s);
        if (m_copied.empty())
            m_copied.resize(std::size_t(1) << CopiedSlotBits);
        std::string_view &slot = m_copied[shortHash(s) >> (64 - CopiedSlotBits)];
        if (slot == s)
            return Text::borrowed(slot);
        Text t = copy(s);
        if (inArena(t.utf8().data())) // an owned fallback copy is not to be shared
            slot = t.utf8();
        return t;
    }

    // A cheap hash of a text of at most SharedTextBytes bytes, from its length and its first
    // and last eight bytes; its top bits are the best mixed.
    static std::uint64_t shortHash(std::string_view s)
    {
        std::uint64_t head = 0;
        std::uint64_t tail = 0;
        std::memcpy(&head, s.data(), std::min<std::size_t>(s.size(), 8));
        if (s.size() > 8)
            std::memcpy(&tail, s.data() + s.size() - 8, 8);
        return ((head * 0x9E3779B97F4A7C15ull) ^ tail ^ s.size()) * 0xC2B2AE3D27D4EB4Full;
    }

    [[nodiscard]] bool inArena(const char *p) const
    {
        return p >= m_arena.get() && p < m_arena.get() + m_inputSize;
    }

    // A string's bytes: in place in the input when there is nothing to unescape (the token
    // runs from the opening quote to the next structural character), else unescaped at `dst`,
    // which then moves past them.
    std::string_view stringBytes(od::value &v, std::uint8_t *&dst)
    {
        std::string_view token = v.raw_json_token();
        const od::raw_json_string raw = v.get_raw_json_string();
        while (!token.empty() && (token.back() == ' ' || token.back() == '\t' || token.back() == '\n' || token.back() == '\r'))
            token.remove_suffix(1);
        if (token.size() >= 2 && token.front() == '"' && token.back() == '"') {
            const std::string_view inner = token.substr(1, token.size() - 2);
            if (std::memchr(inner.data(), '\\', inner.size()) == nullptr)
                return inner;
        }
        return m_parser.unescape(raw, dst);
    }

    template <class R>
    std::shared_ptr<R> record(od::value &v, const char *where)
    {
        const od::json_type type = v.type().value();
        if (type != od::json_type::object)
            refuse(QStringLiteral("%1 holds %2 where a record is expected").arg(QLatin1String(where), typeName(type)));
        auto rec = std::make_shared<R>();
        rec->keepTextStorage(m_storage);
        for (auto fieldResult : v.get_object()) {
            od::field &field = checked(fieldResult);
            od::value &value = field.value();
            const char *raw = field.key().raw();
            if (setField(*rec, RawKey{raw}, value))
                continue;
            if (hasEscape(raw) && setField(*rec, UnescapedKey{field.unescaped_key()}, value))
                continue;
            validate(value, 1); // a key that names no field
        }
        return rec;
    }

    template <class R>
    ListOf<R> recordList(od::value &v, const char *field)
    {
        const od::json_type type = v.type().value();
        if (type == od::json_type::null) {
            consumeNull(v);
            return {};
        }
        if (type != od::json_type::array)
            refuse(QStringLiteral("%1 holds %2 where a list is expected").arg(QLatin1String(field), typeName(type)));
        auto list = ObservableList<std::shared_ptr<R>>::create();
        for (auto element : v.get_array()) {
            od::value &ev = checked(element);
            list->appendSilently(record<R>(ev, field));
        }
        return list;
    }

    TextListPtr textList(od::value &v, const char *field, std::string_view &last)
    {
        const od::json_type type = v.type().value();
        if (type == od::json_type::null) {
            consumeNull(v);
            return {};
        }
        if (type != od::json_type::array)
            refuse(QStringLiteral("%1 holds %2 where a list is expected").arg(QLatin1String(field), typeName(type)));
        auto list = TextList::create();
        for (auto element : v.get_array()) {
            od::value &ev = checked(element);
            const Text t = text(ev, field, last);
            // Owned: a text list can outlive the record whose buffer it would borrow from.
            list->appendSilently(t.isAbsent() ? Text() : Text::owned(t.utf8()));
        }
        return list;
    }

    // `last` is the field's last short text (see recentText()).
    Text text(od::value &v, const char *field, std::string_view &last)
    {
        const od::json_type type = v.type().value();
        switch (type) {
        case od::json_type::string: {
            std::uint8_t *dst = m_cursor;
            const std::string_view s = stringBytes(v, dst);
            // A short text equal to the same field's last one (a record's type name, its
            // session status, the site a comment belongs to) shares that copy.
            if (s.size() <= SharedTextBytes && s == last)
                return Text::borrowed(last);
            m_cursor = dst;
            if (s.size() <= SharedTextBytes)
                last = s;
            return Text::borrowed(s);
        }
        case od::json_type::null:
            consumeNull(v);
            return {};
        case od::json_type::number:
            return Text::borrowed(checkedNumber(v.raw_json_token()));
        case od::json_type::boolean:
            return Text::borrowed(v.get_bool().value() ? "true" : "false");
        default:
            refuse(QStringLiteral("%1 holds %2 where a text is expected").arg(QLatin1String(field), typeName(type)));
        }
    }

    // A JSON number as a double. Anything else (null, a text, an object ...) and a number
    // out of a double's range are absent: an unreadable position is unknown, never 0. Only
    // malformed JSON refuses the answer.
    std::optional<double> number(od::value &v)
    {
        if (v.type().value() != od::json_type::number) {
            validate(v, 1);
            return std::nullopt;
        }
        const std::string_view token = checkedNumber(v.raw_json_token());
        double d = 0;
        const std::from_chars_result parsed = std::from_chars(token.data(), token.data() + token.size(), d);
        if (parsed.ec != std::errc() || parsed.ptr != token.data() + token.size() || !std::isfinite(d))
            return std::nullopt;
        return d;
    }

    // Any JSON value as compact JSON text; null is absent.
    Text untyped(od::value &v)
    {
        if (v.type().value() == od::json_type::null) {
            consumeNull(v);
            return {};
        }
        m_scratch.clear();
        write(v, 1, &m_scratch);
        if (m_scratch.size() <= static_cast<std::size_t>(m_end - m_cursor))
            return copy(m_scratch);
        return Text::owned(m_scratch); // re-escaped raw control characters made it longer
    }

    // Checks a value that no field takes, so an ignored key cannot hide malformed JSON.
    void validate(od::value &v, int depth) { write(v, depth, nullptr); }

    void write(od::value &v, int depth, std::string *out)
    {
        if (depth > JsonFilter::MaxUntypedDepth)
            refuse(QStringLiteral("the answer nests values too deeply"));
        switch (v.type().value()) {
        case od::json_type::object: {
            if (out)
                out->push_back('{');
            bool first = true;
            for (auto fieldResult : v.get_object()) {
                od::field &field = checked(fieldResult);
                const std::string_view key = field.unescaped_key();
                if (out) {
                    if (!first)
                        out->push_back(',');
                    RecordJson::appendString(*out, key);
                    out->push_back(':');
                }
                first = false;
                write(field.value(), depth + 1, out);
            }
            if (out)
                out->push_back('}');
            return;
        }
        case od::json_type::array: {
            if (out)
                out->push_back('[');
            bool first = true;
            for (auto element : v.get_array()) {
                od::value &ev = checked(element);
                if (out && !first)
                    out->push_back(',');
                first = false;
                write(ev, depth + 1, out);
            }
            if (out)
                out->push_back(']');
            return;
        }
        case od::json_type::string: {
            const std::string_view s = v.get_string();
            if (out)
                RecordJson::appendString(*out, s);
            return;
        }
        case od::json_type::number: {
            const std::string_view n = checkedNumber(v.raw_json_token());
            if (out)
                out->append(n);
            return;
        }
        case od::json_type::boolean: {
            const bool b = v.get_bool().value();
            if (out)
                out->append(b ? "true" : "false");
            return;
        }
        case od::json_type::null:
            consumeNull(v);
            if (out)
                out->append("null");
            return;
        }
    }

    static void consumeNull(od::value &v)
    {
        if (!v.is_null().value())
            refuse(QStringLiteral("the answer is not valid JSON (malformed null)"));
    }

    Text copy(std::string_view bytes)
    {
        if (bytes.size() > static_cast<std::size_t>(m_end - m_cursor))
            return Text::owned(bytes); // cannot happen for texts taken from the input; stay safe
        std::memcpy(m_cursor, bytes.data(), bytes.size());
        const char *at = reinterpret_cast<const char *>(m_cursor);
        m_cursor += bytes.size();
        // Returned as made: a copy of a Text owns its bytes.
        return Text::borrowed({at, bytes.size()});
    }

    // Sets the field the key names, from the record's field list; false when it names none.
    template <class R, class Key>
    bool setField(R &r, const Key &key, od::value &v)
    {
        return std::apply([&](const auto &...f) { return (... || (key.is(f.name) && (decodeInto(r, f, v), true))); },
                          FieldsOf<R>);
    }

    template <class R, class S>
    void decodeInto(R &r, const TextField<S> &f, od::value &v)
    {
        (r.*f.set)(text(v, f.name.data(), recentText<R>(f.index)));
    }
    template <class R, class S>
    void decodeInto(R &r, const UntypedField<S> &f, od::value &v)
    {
        (r.*f.setJson)(untyped(v));
    }
    template <class R, class S>
    void decodeInto(R &r, const OptionalNumberField<S> &f, od::value &v)
    {
        (r.*f.set)(number(v));
    }
    template <class R, class S>
    void decodeInto(R &r, const TextListField<S> &f, od::value &v)
    {
        (r.*f.set)(textList(v, f.name.data(), recentText<R>(f.index)));
    }
    template <class R, class S, class E>
    void decodeInto(R &r, const RecordListField<S, E> &f, od::value &v)
    {
        (r.*f.set)(recordList<E>(v, f.name.data()));
    }

    static constexpr std::size_t SharedTextBytes = 32;

    // The last short text of a record type's field, by the field's place in the declared order.
    static constexpr std::size_t MaxFields = 16;
    template <class R>
    std::string_view &recentText(std::size_t fieldIndex)
    {
        static_assert(FieldCount<R> <= MaxFields, "a record with more fields than the decoder keeps texts for");
        return m_recent[recordOrdinal<R>() * MaxFields + fieldIndex];
    }
    template <class R>
    static constexpr std::size_t recordOrdinal()
    {
        if constexpr (std::is_same_v<R, Countries>)
            return 0;
        else if constexpr (std::is_same_v<R, Sites>)
            return 1;
        else if constexpr (std::is_same_v<R, Comments>)
            return 2;
        else {
            static_assert(std::is_same_v<R, SetSightingReturn>, "a record type the decoder does not know");
            return 3;
        }
    }

    std::array<std::string_view, 4 * MaxFields> m_recent{};
    static constexpr int CopiedSlotBits = 12;
    std::vector<std::string_view> m_copied; // short texts in the arena, by hash of their bytes
    od::parser &m_parser;
    const char *m_input;
    std::size_t m_inputSize;
    std::shared_ptr<char[]> m_arena;
    std::uint8_t *m_cursor;
    std::uint8_t *m_end;
    std::shared_ptr<const void> m_storage;
    std::string m_scratch;
};

// Parser buffers above this size (several bytes per input byte) are let go after a decode:
// a country tree comes a few times per run, and its buffers would otherwise stay for the run.
constexpr std::size_t ParserKeptCapacity = 1 << 20;

void releaseLargeBuffers(od::parser &parser)
{
    if (parser.capacity() > ParserKeptCapacity)
        parser = od::parser();
}

template <class R>
Decoded<ListOf<R>> decodeWith(od::parser &parser, const char *data, std::size_t size, std::size_t capacity)
{
    try {
        Decoder decoder(parser, data, size);
        ListOf<R> list;
        {
            od::document doc = parser.iterate(data, size, capacity);
            list = decoder.topLevel<R>(doc);
        }
        releaseLargeBuffers(parser);
        decoder.keepTexts(*list);
        return {std::move(list), {}};
    } catch (const simdjson::simdjson_error &e) {
        return {{}, invalidJson(e.error())};
    } catch (const Refusal &r) {
        return {{}, r.message};
    } catch (const std::bad_alloc &) {
        return {{}, QStringLiteral("the answer is too large to decode")};
    }
}

template <class R>
Decoded<ListOf<R>> decodePadded(const char *data, std::size_t size, std::size_t capacity)
{
    od::parser &parser = threadParser();
    auto decoded = decodeWith<R>(parser, data, size, capacity);
    releaseLargeBuffers(parser); // also after a refused answer
    return decoded;
}

constexpr std::size_t ScratchKeptBytes = 1 << 20;

PaddedBytes &threadScratch()
{
    thread_local PaddedBytes bytes;
    return bytes;
}

} // namespace

template <class R>
Decoded<ListOf<R>> JsonFilter::decodeList(const PaddedBytes &json)
{
    return decodePadded<R>(json.data(), json.size(), json.capacity());
}

template <class R>
Decoded<ListOf<R>> JsonFilter::decodeList(std::string_view json)
{
    PaddedBytes &scratch = threadScratch();
    scratch.clear();
    scratch.append(json);
    auto decoded = decodePadded<R>(scratch.data(), scratch.size(), scratch.capacity());
    // The records copied what they keep; a large copy of the input is not worth holding on to.
    if (scratch.capacity() > ScratchKeptBytes)
        scratch = PaddedBytes();
    else
        scratch.clear();
    return decoded;
}

template Decoded<ListOf<Countries>> JsonFilter::decodeList<Countries>(const PaddedBytes &);
template Decoded<ListOf<Countries>> JsonFilter::decodeList<Countries>(std::string_view);
template Decoded<ListOf<Sites>> JsonFilter::decodeList<Sites>(const PaddedBytes &);
template Decoded<ListOf<Sites>> JsonFilter::decodeList<Sites>(std::string_view);
template Decoded<ListOf<Comments>> JsonFilter::decodeList<Comments>(const PaddedBytes &);
template Decoded<ListOf<Comments>> JsonFilter::decodeList<Comments>(std::string_view);
template Decoded<ListOf<SetSightingReturn>> JsonFilter::decodeList<SetSightingReturn>(const PaddedBytes &);
template Decoded<ListOf<SetSightingReturn>> JsonFilter::decodeList<SetSightingReturn>(std::string_view);

Decoded<CountryTree> JsonFilter::decodeCountries(const PaddedBytes &json) { return decodeList<Countries>(json); }

Decoded<CountryTree> JsonFilter::decodeCountries(std::string_view json) { return decodeList<Countries>(json); }

Decoded<QVariant> JsonFilter::decodeUntyped(std::string_view json)
{
    QJsonParseError error{};
    const std::optional<QJsonValue> value = JsonValueText::parse(json, &error);
    if (value)
        return {value->toVariant(), {}};
    if (error.error != QJsonParseError::NoError)
        return {{}, QStringLiteral("the answer is not valid JSON (%1)").arg(error.errorString())};
    return {{}, QStringLiteral("the answer is not one JSON value")};
}

namespace {

template <class Bytes>
Decoded<QVariant> decodeAs(ResultType type, const Bytes &json, std::string_view view)
{
    auto boxed = [](auto decoded) -> Decoded<QVariant> {
        if (!decoded.ok())
            return {{}, decoded.error};
        return {QVariant::fromValue(decoded.value), {}};
    };
    switch (type) {
    case ResultType::Countries: return boxed(JsonFilter::decodeList<Countries>(json));
    case ResultType::Sites: return boxed(JsonFilter::decodeList<Sites>(json));
    case ResultType::SetSightingReturn: return boxed(JsonFilter::decodeList<SetSightingReturn>(json));
    case ResultType::Untyped: break;
    }
    return JsonFilter::decodeUntyped(view);
}

} // namespace

template <class R>
Decoded<ListOf<R>> JsonFilter::decodeList(const std::string &json)
{
    if (json.capacity() >= json.size() + PaddedBytes::Padding)
        return decodePadded<R>(json.data(), json.size(), json.capacity());
    return decodeList<R>(std::string_view(json));
}

template Decoded<ListOf<Countries>> JsonFilter::decodeList<Countries>(const std::string &);
template Decoded<ListOf<Sites>> JsonFilter::decodeList<Sites>(const std::string &);
template Decoded<ListOf<SetSightingReturn>> JsonFilter::decodeList<SetSightingReturn>(const std::string &);

Decoded<QVariant> JsonFilter::decode(ResultType type, const PaddedBytes &json) { return decodeAs(type, json, json.view()); }

Decoded<QVariant> JsonFilter::decode(ResultType type, const std::string &json) { return decodeAs(type, json, json); }

const char *JsonFilter::compiledKernel()
{
    return SIMDJSON_STRINGIFY(SIMDJSON_BUILTIN_IMPLEMENTATION);
}

const char *JsonFilter::runtimeKernel()
{
    static const std::string name = simdjson::get_active_implementation()->name();
    return name.c_str();
}

} // namespace services::tarvelo

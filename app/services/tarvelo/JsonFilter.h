#pragma once

#include "services/tarvelo/Operation.h"
#include "services/tarvelo/PaddedBytes.h"

#include "valueObjects/RecordTypes.h"

#include <QString>
#include <QVariant>

#include <string>
#include <string_view>

namespace services::tarvelo {

// A decoded answer, or the reason it was refused. A refused answer has no value at all:
// never a partial or empty tree.
template <class T>
struct Decoded {
    T value{};
    QString error; // empty on success

    [[nodiscard]] bool ok() const { return error.isEmpty(); }
};

// Decodes JSON answers of the data service into records, in one pass over the bytes with no
// intermediate document (simdjson on-demand). The parser and its buffers are reused across
// calls on the same thread, except buffers grown for a large answer, which go after it. Calls
// on different threads are independent. All texts of one decoded list live in one buffer that every
// record of the list keeps alive; each text field borrows its bytes from there.
//
// How the answer is read:
// - The top level must be an array; each element must be an object and becomes one record
//   of the expected type, in array order. Anything else refuses the whole answer.
// - A key sets the field of the same name (exact match after unescaping). A missing key or
//   JSON null leaves the field absent. Keys that name no field are ignored, but their values
//   must still be valid JSON. When a key repeats, the last occurrence wins.
// - A text field takes a string. A number or boolean there is kept as its JSON text ("5",
//   "2.50", "true"): the server writes identifying numbers as text, and a number in their
//   place means the same number. An object or array where a text is expected refuses the
//   whole answer: keeping it would silently lose data, and the answer is not what this
//   client understands.
// - A list field takes an array (of objects for record lists, of strings, numbers or
//   booleans for text lists, with null elements absent); anything other than null or an
//   array refuses the answer.
// - A number field (Sites.latitude, Sites.longitude) takes a JSON number. Any other value,
//   and a number beyond a double's range, leaves the field absent (an unknown position, not
//   0) without refusing the answer; a malformed value still refuses it.
// - Sites.date takes any JSON value and keeps it as compact JSON text; null leaves it absent.
//   Values nested deeper than MaxUntypedDepth inside it (or inside an ignored key) refuse
//   the answer.
// - Truncated or invalid JSON, invalid UTF-8, or content after the top-level array refuses
//   the answer.
class JsonFilter
{
public:
    static constexpr int MaxUntypedDepth = 64;

    // A list of records of type R (Countries, Sites, Comments, SetSightingReturn). The
    // padded form reads the bytes in place; the plain form copies them into a reused buffer.
    template <class R>
    [[nodiscard]] static Decoded<std::shared_ptr<valueObjects::ObservableList<std::shared_ptr<R>>>>
    decodeList(const PaddedBytes &json);
    template <class R>
    [[nodiscard]] static Decoded<std::shared_ptr<valueObjects::ObservableList<std::shared_ptr<R>>>>
    decodeList(std::string_view json);
    // Bytes in a string: read in place when its allocation leaves PaddedBytes::Padding bytes
    // behind the contents, else copied first.
    template <class R>
    [[nodiscard]] static Decoded<std::shared_ptr<valueObjects::ObservableList<std::shared_ptr<R>>>>
    decodeList(const std::string &json);

    // The country tree: countries, their sites, the sites' comments.
    [[nodiscard]] static Decoded<valueObjects::CountryTree> decodeCountries(const PaddedBytes &json);
    [[nodiscard]] static Decoded<valueObjects::CountryTree> decodeCountries(std::string_view json);

    // Any JSON value as QVariant (maps, lists, texts, numbers, booleans; null is a null
    // QVariant). For the small answers of the operations that declare no record type.
    [[nodiscard]] static Decoded<QVariant> decodeUntyped(std::string_view json);

    // The answer of an operation: for a record type the list pointer boxed in the QVariant
    // (CountriesListPtr, SitesListPtr, SetSightingReturnListPtr), else the untyped value.
    [[nodiscard]] static Decoded<QVariant> decode(ResultType type, const PaddedBytes &json);
    [[nodiscard]] static Decoded<QVariant> decode(ResultType type, const std::string &json);

    // The simdjson kernel compiled into the decoder's walk, and the one chosen at run time for
    // finding the structure and unescaping strings (for benchmarks and diagnostics).
    [[nodiscard]] static const char *compiledKernel();
    [[nodiscard]] static const char *runtimeKernel();
};

} // namespace services::tarvelo

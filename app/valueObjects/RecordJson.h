#pragma once

#include "valueObjects/RecordTypes.h"

#include <string>
#include <string_view>

namespace valueObjects {

// Writes records back to compact JSON text, the form the data service sends: the data fields
// only, in declared field order, an absent field or list as null, Sites.date as its stored
// JSON text, a number field (Sites.latitude, Sites.longitude) in the shortest form that reads
// back as the same double. The JSON decoder reads this back into an equal tree in the same order.
//
// Texts are escaped as JSON needs (quote, backslash, control characters); valid UTF-8 passes
// through unchanged, and bytes that are not valid UTF-8 (only possible in texts set from raw
// bytes by the application) become U+FFFD so the output always stays readable. A null record
// pointer inside a list holds no data and is left out.
namespace RecordJson {

[[nodiscard]] std::string writeCountries(const CountriesList &countries);
[[nodiscard]] std::string writeSites(const SitesList &sites);
[[nodiscard]] std::string writeComments(const CommentsList &comments);
[[nodiscard]] std::string writeSetSightingReturns(const SetSightingReturnList &returns);

// A null tree is written as JSON null.
[[nodiscard]] std::string writeTree(const CountryTree &tree);

// Appends `text` as a quoted, escaped JSON string.
void appendString(std::string &out, std::string_view text);

} // namespace RecordJson

} // namespace valueObjects

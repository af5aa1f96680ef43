#pragma once

#include "services/tarvelo/PaddedBytes.h"

#include <QString>

#include <string>
#include <string_view>

namespace services::tarvelo {

// Inflates an answer that came gzip-encoded. The app asks for gzip itself and inflates in the
// background: the network client would otherwise inflate on the UI thread as the bytes arrive.
class GzipBody
{
public:
    // Overinflated: beyond the InflationBound.
    enum class Outcome { Ok, TooLarge, Overinflated, Corrupt };

    // `out` gets the decoded bytes, with PaddedBytes::Padding zeroed bytes allocated behind
    // them so the JSON decoder reads them in place; more than `maxBytes` of them is TooLarge,
    // whatever the stream's own trailer claims. Room is made only as the bytes come out and
    // within both bounds, so a refused answer never holds more than it was allowed.
    [[nodiscard]] static Outcome inflate(std::string_view gzip, qint64 maxBytes, std::string &out);
};

} // namespace services::tarvelo

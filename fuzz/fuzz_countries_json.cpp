// Feeds arbitrary bytes to the country tree decoder. Whatever it accepts must survive the trip
// through the writer: the written tree decodes again and writes out the same bytes.
#include "services/tarvelo/JsonFilter.h"
#include "valueObjects/RecordJson.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using services::tarvelo::JsonFilter;
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const auto decoded = JsonFilter::decodeCountries(input);
    if (!decoded.ok())
        return 0;
    const std::string written = valueObjects::RecordJson::writeTree(decoded.value);
    const auto again = JsonFilter::decodeCountries(written);
    if (!again.ok() || valueObjects::RecordJson::writeTree(again.value) != written)
        std::abort();
    return 0;
}

// Feeds arbitrary bytes to the AMF3 value decoder; whatever decodes must come back unchanged
// after encoding and decoding again.
#include "amf/Amf.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto decoded = amf::decodeAmf3({data, size});
    if (!decoded.ok())
        return 0;
    const auto encoded = amf::encodeAmf3(decoded.value());
    if (encoded.empty())
        std::abort(); // all that AMF3 can carry in can be written out again

    amf::DecodeLimits roomy;
    roomy.maxNodes *= 4;
    roomy.maxTextBytes *= 4;
    const auto again = amf::decodeAmf3(encoded, roomy);
    if (!again.ok() || !(again.value() == decoded.value()))
        std::abort();

    // The AMF0 writer must produce something its own reader accepts.
    const auto amf0 = amf::encodeAmf0(decoded.value());
    if (!amf0.empty() && !amf::decodeAmf0(amf0, roomy).ok())
        std::abort();
    return 0;
}

// Feeds arbitrary bytes to the packet decoder; whatever decodes must encode and decode again to
// the same bytes.
#include "amf/Amf.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto decoded = amf::decodePacket({data, size});
    if (!decoded.ok())
        return 0;
    const auto once = amf::encodePacket(decoded.value());
    if (once.empty())
        return 0; // something in it cannot be written back (an over-long AMF0 name)

    // Writing keyed AMF0 arrays adds index keys, so the second read gets roomier limits.
    amf::DecodeLimits roomy;
    roomy.maxNodes *= 4;
    roomy.maxTextBytes *= 4;
    const auto again = amf::decodePacket(once, roomy);
    if (!again.ok())
        std::abort();
    if (amf::encodePacket(again.value()) != once)
        std::abort();
    return 0;
}

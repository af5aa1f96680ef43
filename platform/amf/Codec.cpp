/*
 * Turns packets and single AMF0 or AMF3 values into bytes and back. Each call makes a new Decoder
 * or Encoder, so no reference tables or limit counts carry over. Decoding reports failure through
 * Result; encoding has no error text and returns an empty vector when ok() is false.
 */
#include "amf/Codec.h"

#include "Decoder.h"
#include "Encoder.h"

namespace amf {

Result<Packet> decodePacket(std::span<const std::uint8_t> bytes, const DecodeLimits &limits)
{
    return detail::Decoder(bytes, limits).packet();
}

std::vector<std::uint8_t> encodePacket(const Packet &packet)
{
    detail::Encoder e;
    e.writePacket(packet);
    return e.ok() ? e.take() : std::vector<std::uint8_t>{};
}

Result<Value> decodeAmf3(std::span<const std::uint8_t> bytes, const DecodeLimits &limits)
{
    return detail::Decoder(bytes, limits).amf3Value();
}

std::vector<std::uint8_t> encodeAmf3(const Value &value)
{
    detail::Encoder e;
    e.writeAmf3(value);
    return e.ok() ? e.take() : std::vector<std::uint8_t>{};
}

Result<Value> decodeAmf0(std::span<const std::uint8_t> bytes, const DecodeLimits &limits)
{
    return detail::Decoder(bytes, limits).amf0Value();
}

std::vector<std::uint8_t> encodeAmf0(const Value &value)
{
    detail::Encoder e;
    e.writeAmf0(value);
    return e.ok() ? e.take() : std::vector<std::uint8_t>{};
}

} // namespace amf

#pragma once

#include "amf/Packet.h"
#include "amf/Result.h"
#include "amf/Value.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace amf {

// Bounds applied while decoding bytes from the network; the defaults suit our answers and requests.
struct DecodeLimits
{
    std::size_t maxNodes = 100000;             // every decoded value; a reference counts its whole copy
    std::size_t maxDepth = 64;                 // nested arrays/objects, AMF0 and AMF3 together
    std::size_t maxTextBytes = 16u << 20;      // strings, names, XML and byte arrays, copies included
    std::size_t maxHeaders = 16;
    std::size_t maxMessages = 16;
};

// Decodes one whole packet. Header and message length fields are ignored; the values are parsed.
// Trailing bytes after the last message are an error.
[[nodiscard]] Result<Packet> decodePacket(std::span<const std::uint8_t> bytes,
                                          const DecodeLimits &limits = {});

// Encodes a packet with the real value lengths.
[[nodiscard]] std::vector<std::uint8_t> encodePacket(const Packet &packet);

// One AMF3 value filling the whole input, with fresh reference tables.
[[nodiscard]] Result<Value> decodeAmf3(std::span<const std::uint8_t> bytes,
                                       const DecodeLimits &limits = {});

// One AMF3 value with fresh tables; repeated strings, member names and object shapes are sent by
// reference, values are always written inline.
[[nodiscard]] std::vector<std::uint8_t> encodeAmf3(const Value &value);

// One AMF0 value filling the whole input (an 11 switch inside is followed).
[[nodiscard]] Result<Value> decodeAmf0(std::span<const std::uint8_t> bytes,
                                       const DecodeLimits &limits = {});

// One AMF0 value. Integers become numbers; arrays with keys become ECMA arrays; byte arrays,
// which AMF0 lacks, go out as 11 + AMF3.
[[nodiscard]] std::vector<std::uint8_t> encodeAmf0(const Value &value);

} // namespace amf

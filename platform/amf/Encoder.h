#pragma once

#include "StringIndex.h"
#include "amf/Packet.h"
#include "amf/Value.h"

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace amf::detail {

// Writes values and packets. Values always go inline; strings and object shapes that repeat
// within one body are sent by reference, which the reader's tables resolve the same way.
class Encoder
{
public:
    Encoder() { out_.reserve(1024); }

    // False when something could not be represented (a text or byte array over 256 MiB, a
    // name over 64 KiB in AMF0); the output is then not to be used.
    [[nodiscard]] bool ok() const { return ok_; }
    [[nodiscard]] std::vector<std::uint8_t> take() { return std::move(out_); }

    void writePacket(const Packet &packet);
    void writeAmf3(const Value &v);
    void writeAmf0(const Value &v);
    // Starts a new header value or message body: the reader resets its tables there too.
    void resetTables();

private:
    void u8(std::uint8_t b) { out_.push_back(b); }
    void u16(std::uint16_t v);
    void u32(std::uint32_t v);
    void putDouble(double d);
    void u29(std::uint32_t v);
    void raw(std::string_view bytes);

    void amf3String(std::string_view s);
    void amf3Inline(std::string_view bytes); // U29 length<<1|1 then the bytes
    void amf3Object(const Value &v);
    void amf3Array(const Value &v);

    void amf0Utf8(std::string_view s); // U16 length + bytes
    void amf0Properties(const std::vector<Member> &members);
    void writeBody(const Value &v, BodyFormat format);

    std::vector<std::uint8_t> out_;
    bool ok_ = true;
    StringIndex strings_;
    std::unordered_map<std::string_view, std::uint32_t> traitsByClass_; // dynamic, no sealed names
    std::uint32_t traitsCount_ = 0;
};

} // namespace amf::detail

/*
 * Writes Value trees and packets as big-endian AMF bytes into one growing buffer, out_.
 * writePacket() writes the envelope and hands each value to writeBody(), which starts fresh AMF3
 * tables and passes on to writeAmf3() or writeAmf0(). Repeated AMF3 strings and dynamic class
 * traits go out by index, with numbering that has to match the tables a reader builds; arrays,
 * objects, dates and blobs are written in full each time. A size that its length field cannot hold
 * clears ok_, which nothing here sets again, so callers must check it before using the buffer.
 */
#include "Encoder.h"

#include <cstring>
#include <string>

namespace amf::detail {

namespace {
constexpr std::uint32_t kMaxU29 = 0x1FFFFFFF;
constexpr std::size_t kMaxAmf3Length = 0x0FFFFFFF; // header length << 1 | 1 must fit in a U29
constexpr std::int64_t kMinAmf3Int = -(std::int64_t{1} << 28);
constexpr std::int64_t kMaxAmf3Int = (std::int64_t{1} << 28) - 1;
} // namespace

void Encoder::u16(std::uint16_t v)
{
    u8(static_cast<std::uint8_t>(v >> 8));
    u8(static_cast<std::uint8_t>(v));
}

void Encoder::u32(std::uint32_t v)
{
    u8(static_cast<std::uint8_t>(v >> 24));
    u8(static_cast<std::uint8_t>(v >> 16));
    u8(static_cast<std::uint8_t>(v >> 8));
    u8(static_cast<std::uint8_t>(v));
}

void Encoder::putDouble(double d)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    for (int shift = 56; shift >= 0; shift -= 8)
        u8(static_cast<std::uint8_t>(bits >> shift));
}

// Variable length, high bits first, with 0x80 meaning another byte follows: 300 goes out as 0x82
// 0x2C, since 300 >> 7 is 2 and the low seven bits are 0x2C. A fourth byte has no such flag and
// carries eight bits, which makes 7 + 7 + 7 + 8 = 29.
void Encoder::u29(std::uint32_t v)
{
    v &= kMaxU29;
    if (v < 0x80) {
        u8(static_cast<std::uint8_t>(v));
    } else if (v < 0x4000) {
        u8(static_cast<std::uint8_t>(0x80 | (v >> 7)));
        u8(static_cast<std::uint8_t>(v & 0x7F));
    } else if (v < 0x200000) {
        u8(static_cast<std::uint8_t>(0x80 | (v >> 14)));
        u8(static_cast<std::uint8_t>(0x80 | ((v >> 7) & 0x7F)));
        u8(static_cast<std::uint8_t>(v & 0x7F));
    } else {
        u8(static_cast<std::uint8_t>(0x80 | (v >> 22)));
        u8(static_cast<std::uint8_t>(0x80 | ((v >> 15) & 0x7F)));
        u8(static_cast<std::uint8_t>(0x80 | ((v >> 8) & 0x7F)));
        u8(static_cast<std::uint8_t>(v & 0xFF));
    }
}

void Encoder::raw(std::string_view bytes)
{
    out_.insert(out_.end(), bytes.begin(), bytes.end());
}

void Encoder::resetTables()
{
    strings_.clear();
    traitsByClass_.clear();
    traitsCount_ = 0;
}

// ---- AMF3 ----

void Encoder::amf3Inline(std::string_view bytes)
{
    if (bytes.size() > kMaxAmf3Length) {
        ok_ = false;
        return;
    }
    u29(static_cast<std::uint32_t>(bytes.size() << 1 | 1));
    raw(bytes);
}

void Encoder::amf3String(std::string_view s)
{
    if (s.empty()) {
        u8(0x01); // never by reference, never in the table
        return;
    }
    // An npos result sends the string inline. A known one goes as its index with the low bit
    // clear, so index 2 is sent as 4. A non-empty string sent inline past findOrAdd() would put
    // later indexes out of step with the reader.
    if (const std::uint32_t index = strings_.findOrAdd(s); index != StringIndex::npos) {
        u29(index << 1);
        return;
    }
    amf3Inline(s);
}

void Encoder::writeAmf3(const Value &v)
{
    switch (v.type()) {
    case Value::Type::Undefined:
        u8(0x00);
        break;
    case Value::Type::Null:
        u8(0x01);
        break;
    case Value::Type::Boolean:
        u8(v.asBool() ? 0x03 : 0x02);
        break;
    case Value::Type::Integer: {
        const std::int64_t i = v.asInteger();
        if (i >= kMinAmf3Int && i <= kMaxAmf3Int) {
            u8(0x04);
            // The mask keeps the low 29 bits of the two's complement form, so -1 goes out as
            // 0x1FFFFFFF and readAmf3() brings back -1.
            u29(static_cast<std::uint32_t>(i) & kMaxU29);
        } else {
            // Outside 29 signed bits the reader would wrap or sign-extend it.
            u8(0x05);
            putDouble(static_cast<double>(i));
        }
        break;
    }
    case Value::Type::Double:
        u8(0x05);
        putDouble(v.asDouble());
        break;
    case Value::Type::String:
        u8(0x06);
        amf3String(v.asString());
        break;
    case Value::Type::Date:
        u8(0x08);
        u8(0x01);
        putDouble(v.dateMillis());
        break;
    case Value::Type::ByteArray: {
        const auto bytes = v.bytes();
        u8(0x0C);
        // Uses amf3Inline() and not amf3String(), because blobs do not belong in the string table
        // and would shift its indexes. The XML case does the same.
        amf3Inline({reinterpret_cast<const char *>(bytes.data()), bytes.size()});
        break;
    }
    case Value::Type::Xml:
        u8(0x0B);
        amf3Inline(v.asString());
        break;
    case Value::Type::Array:
        amf3Array(v);
        break;
    case Value::Type::Object:
        amf3Object(v);
        break;
    }
}

// The element count comes first, then the named pairs closed by an empty name, then the elements,
// which is the order readAmf3Array() expects. An empty array is 0x09 0x01 0x01.
void Encoder::amf3Array(const Value &v)
{
    const auto &dense = v.dense();
    if (dense.size() > kMaxAmf3Length) {
        ok_ = false;
        return;
    }
    u8(0x09);
    u29(static_cast<std::uint32_t>(dense.size() << 1 | 1));
    for (const Member &m : v.members()) {
        if (m.name.empty())
            continue; // the empty key ends the associative part: it cannot be sent
        amf3String(m.name);
        writeAmf3(m.value);
    }
    u8(0x01);
    for (const Value &e : dense)
        writeAmf3(e);
}

void Encoder::amf3Object(const Value &v)
{
    u8(0x0A);
    const auto &members = v.members();
    bool hasEmptyName = false;
    for (const Member &m : members)
        hasEmptyName = hasEmptyName || m.name.empty();

    if (hasEmptyName) {
        // An empty name would end the dynamic members, so such an object goes out sealed with
        // traits of its own.
        if (members.size() > (kMaxU29 >> 4)) {
            ok_ = false;
            return;
        }
        // Low bits 0011 mean inline traits without dynamic members, so two members give 0x23. The
        // names all go out before the first value, as sealed traits require.
        u29(static_cast<std::uint32_t>(members.size() << 4 | 0x03));
        amf3String(v.className());
        for (const Member &m : members)
            amf3String(m.name);
        // The reader adds these traits to its table too. They are not kept for reuse, but leaving
        // them out of the count would make later traits indexes too low.
        ++traitsCount_;
        for (const Member &m : members)
            writeAmf3(m.value);
        return;
    }

    // Dynamic traits with no sealed names, one traits entry per class name (anonymous: "").
    if (auto it = traitsByClass_.find(v.className()); it != traitsByClass_.end()) {
        // Low bits 01 mark a traits reference, so traits 1 is sent as 5.
        u29(it->second << 2 | 0x01);
    } else {
        u8(0x0B);
        amf3String(v.className());
        // Registered before the members are written, so a nested object of the same class already
        // refers to this entry; the reader has added it by then.
        traitsByClass_.emplace(v.className(), traitsCount_++);
    }
    for (const Member &m : members) {
        amf3String(m.name);
        writeAmf3(m.value);
    }
    u8(0x01);
}

// ---- AMF0 ----

void Encoder::amf0Utf8(std::string_view s)
{
    // AMF0 names have a 16-bit length and no long form, so 65536 bytes or more fail the whole
    // encoding.
    if (s.size() > 0xFFFF) {
        ok_ = false;
        return;
    }
    u16(static_cast<std::uint16_t>(s.size()));
    raw(s);
}

void Encoder::amf0Properties(const std::vector<Member> &members)
{
    for (const Member &m : members) {
        if (m.name.empty())
            continue; // an empty name is the object end in AMF0
        amf0Utf8(m.name);
        writeAmf0(m.value);
    }
    u16(0);
    u8(0x09);
}

void Encoder::writeAmf0(const Value &v)
{
    switch (v.type()) {
    case Value::Type::Undefined:
        u8(0x06);
        break;
    case Value::Type::Null:
        u8(0x05);
        break;
    case Value::Type::Boolean:
        u8(0x01);
        u8(v.asBool() ? 1 : 0);
        break;
    case Value::Type::Integer:
    case Value::Type::Double:
        u8(0x00);
        putDouble(v.asDouble());
        break;
    case Value::Type::String:
    case Value::Type::Xml: {
        const std::string &s = v.asString();
        if (s.size() > 0xFFFFFFFFu) {
            ok_ = false;
            return;
        }
        if (v.isString() && s.size() <= 0xFFFF) {
            u8(0x02);
            u16(static_cast<std::uint16_t>(s.size()));
        } else {
            u8(v.isString() ? 0x0C : 0x0F);
            u32(static_cast<std::uint32_t>(s.size()));
        }
        raw(s);
        break;
    }
    case Value::Type::Date:
        u8(0x0B);
        putDouble(v.dateMillis());
        u16(0); // the time zone is reserved
        break;
    case Value::Type::ByteArray:
        // AMF0 has no byte array type.
        u8(0x11);
        writeAmf3(v);
        break;
    case Value::Type::Array: {
        const auto &dense = v.dense();
        const auto &members = v.members();
        if (dense.size() + members.size() > 0xFFFFFFFFu) {
            ok_ = false;
            return;
        }
        if (members.empty()) {
            u8(0x0A);
            u32(static_cast<std::uint32_t>(dense.size()));
            for (const Value &e : dense)
                writeAmf0(e);
        } else {
            // Keys and indexes together: an ECMA array with the indexes as keys.
            u8(0x08);
            u32(static_cast<std::uint32_t>(dense.size() + members.size()));
            // readAmf0() returns these as members, not as dense elements: two elements and a key x
            // come back as members 0, 1 and x.
            for (std::size_t i = 0; i < dense.size(); ++i) {
                amf0Utf8(std::to_string(i));
                writeAmf0(dense[i]);
            }
            amf0Properties(members);
        }
        break;
    }
    case Value::Type::Object:
        if (v.className().empty()) {
            u8(0x03);
        } else {
            u8(0x10);
            amf0Utf8(v.className());
        }
        amf0Properties(v.members());
        break;
    }
}

// ---- packets ----

void Encoder::writeBody(const Value &v, BodyFormat format)
{
    // readBody() clears its tables at the same point, so an index from an earlier body would mean
    // nothing to it.
    resetTables();
    const std::size_t lengthAt = out_.size();
    u32(0); // patched below with the real length
    const std::size_t start = out_.size();
    switch (format) {
    case BodyFormat::Amf3:
        u8(0x11);
        writeAmf3(v);
        break;
    case BodyFormat::ArgumentList:
        u8(0x0A);
        // Each argument gets its own 0x11 marker, but they share this body's string and traits
        // tables. A value that is not an array goes out as a single argument.
        if (v.isArray()) {
            const auto &args = v.dense();
            if (args.size() > 0xFFFFFFFFu) {
                ok_ = false;
                return;
            }
            u32(static_cast<std::uint32_t>(args.size()));
            for (const Value &arg : args) {
                u8(0x11);
                writeAmf3(arg);
            }
        } else {
            u32(1);
            u8(0x11);
            writeAmf3(v);
        }
        break;
    case BodyFormat::Amf0:
        writeAmf0(v);
        break;
    }
    const std::size_t length = out_.size() - start;
    const std::uint32_t field = length > 0xFFFFFFFEu ? 0xFFFFFFFFu // "unknown"
                                                     : static_cast<std::uint32_t>(length);
    // Overwrites the four placeholder bytes by offset, since out_ may have reallocated meanwhile.
    // The high byte goes first: i = 0 shifts by 24 and i = 3 by 0.
    for (int i = 0; i < 4; ++i)
        out_[lengthAt + i] = static_cast<std::uint8_t>(field >> (24 - 8 * i));
}

void Encoder::writePacket(const Packet &packet)
{
    // Both counts are 16-bit fields, so they are checked before anything is written.
    if (packet.headers.size() > 0xFFFF || packet.messages.size() > 0xFFFF) {
        ok_ = false;
        return;
    }
    u16(packet.version);
    u16(static_cast<std::uint16_t>(packet.headers.size()));
    for (const Header &h : packet.headers) {
        amf0Utf8(h.name);
        u8(h.mustUnderstand ? 1 : 0);
        writeBody(h.value, h.format);
    }
    u16(static_cast<std::uint16_t>(packet.messages.size()));
    for (const Message &m : packet.messages) {
        amf0Utf8(m.targetUri);
        amf0Utf8(m.responseUri);
        writeBody(m.body, m.format);
    }
}

} // namespace amf::detail

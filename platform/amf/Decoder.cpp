/*
 * Parses AMF0 and AMF3 bytes into a Value tree by recursive descent. The entry points reset the
 * tables, then readAmf0() or readAmf3() reads a marker, fills the Value it is given in place and
 * recurses for children; marker 0x11 passes from AMF0 to AMF3. Values that can be referenced get a
 * table entry when they start and are marked finished when they end, so a later reference can find
 * them by path and copy them. Readers return false once fail() has stored the error, and callers
 * unwind at once.
 */
#include "Decoder.h"

#include "text/Utf8.h"

#include <algorithm>

namespace amf::detail {

namespace {

// Reserve no more than this from a count read off the wire; beyond it vectors grow as data arrives.
constexpr std::size_t kMaxReserve = 1024;

// A class name for an error text: printable ASCII only, cut short.
std::string printable(std::string_view s)
{
    std::string out;
    for (char c : s.substr(0, 64))
        out += (c >= 0x20 && c < 0x7F) ? c : '?';
    if (s.size() > 64)
        out += "...";
    return out;
}

} // namespace

Decoder::Decoder(std::span<const std::uint8_t> bytes, const DecodeLimits &limits)
    : in_(bytes), limits_(limits)
{
}

// Keeps the first error and its position; later calls leave it alone. The entry points dereference
// error_ after a false result, so a reader that returned false without coming through here would
// leave them nothing to return.
bool Decoder::fail(std::string message)
{
    if (!error_)
        error_ = Error{std::move(message), in_.position()};
    return false;
}

bool Decoder::countNode()
{
    if (++nodes_ > limits_.maxNodes)
        return fail("too many values");
    return true;
}

bool Decoder::countText(std::size_t n)
{
    // Clamping textBytes_ first keeps the subtraction from wrapping below zero. The test comes
    // before the addition, so refused text is not added: with a limit of 100 and 90 used, 10 more
    // bytes pass and 11 fail.
    if (n > limits_.maxTextBytes - std::min(textBytes_, limits_.maxTextBytes))
        return fail("too much text");
    textBytes_ += n;
    return true;
}

bool Decoder::enter()
{
    if (++depth_ > limits_.maxDepth)
        return fail("nesting too deep");
    return true;
}

// Called with the root of each new tree. Path links begin at this root, so links, tables and root_
// have to change together. The node and text counts are left alone, which makes the limits cover a
// whole packet and not each body separately.
void Decoder::resetTables(Value *root)
{
    root_ = root;
    paths_.clear();
    amf0Objects_.clear();
    amf3Objects_.clear();
    amf3Strings_.clear();
    amf3Traits_.clear();
}

// Packs index and kind into one number, undone in resolve(): dense element 3 gives step 6 and
// member 3 gives step 7, since 7 >> 1 is 3 and the low bit marks a member.
Decoder::Slot Decoder::child(std::int32_t parentPath, std::size_t index, bool member)
{
    return Slot{parentPath, static_cast<std::uint32_t>(index * 2 + (member ? 1 : 0))};
}

// Adds a path link and a table entry for a value that is starting. It returns an index, not a
// reference, because nested values may grow the table before finishEntry() runs. Both object
// tables share paths_, so a path may cross from AMF0 containers into AMF3 ones.
std::size_t Decoder::beginEntry(std::vector<TableEntry> &table, Slot slot, std::int32_t &path)
{
    path = static_cast<std::int32_t>(paths_.size());
    paths_.push_back(PathLink{slot.parent, slot.step});
    table.push_back(TableEntry{path});
    return table.size() - 1;
}

// The differences cover the value itself and what lies below it. nodesBefore is the count before
// the value's own node, so an array of two numbers gets 3 nodes.
void Decoder::finishEntry(std::vector<TableEntry> &table, std::size_t index,
                          std::size_t nodesBefore, std::size_t textBefore)
{
    TableEntry &e = table[index];
    e.finished = true;
    e.nodes = nodes_ - nodesBefore;
    e.textBytes = textBytes_ - textBefore;
}

// Follows links up to the one whose parent is -1, which stands for root_ and has no step to
// follow; an entry for the root itself therefore returns *root_. Indexes stay right when a vector
// reallocates, but the returned reference may not, so use it at once.
const Value &Decoder::resolve(std::int32_t path)
{
    // Steps are collected leaf to root, then followed root to leaf.
    steps_.clear();
    for (std::int32_t id = path; paths_[id].parent != -1; id = paths_[id].parent)
        steps_.push_back(paths_[id].step);
    const Value *v = root_;
    for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) {
        const std::size_t index = *it >> 1;
        v = (*it & 1) ? &v->members()[index].value : &v->dense()[index];
    }
    return *v;
}

// Copies a finished subtree into out and charges its full size first, so repeated references use
// up the limits as if the data had been sent again. The reference's own node was already counted
// by the caller: pointing at an array of two numbers costs 1 + 3 nodes.
bool Decoder::copyReference(std::vector<TableEntry> &table, std::size_t index, Value &out)
{
    if (index >= table.size())
        return fail("reference index out of range");
    const TableEntry &e = table[index];
    // An entry still open here is a container around the reference itself, so the copy would have
    // to contain itself.
    if (!e.finished)
        return fail("reference to a value that is still being read");
    if (e.nodes > limits_.maxNodes - std::min(nodes_, limits_.maxNodes))
        return fail("too many values");
    nodes_ += e.nodes;
    if (!countText(e.textBytes))
        return false;
    out = resolve(e.path);
    return true;
}

// ---- packets ----

Result<Packet> Decoder::packet()
{
    Packet p;
    std::uint16_t count = 0;
    if (!in_.readU16(p.version) || !in_.readU16(count))
        return Error{"unexpected end of data", in_.position()};
    if (count > limits_.maxHeaders)
        return Error{"too many headers", in_.position()};
    for (std::uint16_t i = 0; i < count; ++i) {
        // root_ points into this vector until the next body resets it. emplace_back may move
        // earlier headers, but no path is resolved between that and the next resetTables().
        Header &h = p.headers.emplace_back();
        std::uint8_t mustUnderstand = 0;
        std::uint32_t length = 0; // ignored: writers disagree about it
        if (!readEnvelopeString(h.name))
            return *error_;
        if (!in_.readU8(mustUnderstand) || !in_.readU32(length)) {
            truncated();
            return *error_;
        }
        h.mustUnderstand = mustUnderstand != 0;
        if (!readBody(h.value, h.format))
            return *error_;
    }
    if (!in_.readU16(count))
        return Error{"unexpected end of data", in_.position()};
    if (count > limits_.maxMessages)
        return Error{"too many messages", in_.position()};
    for (std::uint16_t i = 0; i < count; ++i) {
        Message &m = p.messages.emplace_back();
        std::uint32_t length = 0; // ignored, as for headers
        if (!readEnvelopeString(m.targetUri) || !readEnvelopeString(m.responseUri))
            return *error_;
        if (!in_.readU32(length)) {
            truncated();
            return *error_;
        }
        if (!readBody(m.body, m.format))
            return *error_;
    }
    if (!in_.atEnd())
        return Error{"trailing bytes after the packet", in_.position()};
    return p;
}

bool Decoder::readEnvelopeString(std::string &out)
{
    std::uint16_t length = 0;
    if (!in_.readU16(length))
        return truncated();
    return readAmf0Utf8(length, out);
}

bool Decoder::readBody(Value &out, BodyFormat &format)
{
    // Tables start afresh for every header value and message body.
    resetTables(&out);
    std::uint8_t marker = 0;
    // The marker is peeked, not consumed, because readAmf0() below needs it again. The recorded
    // format lets the encoder choose the same outer marker: 0x11 for one AMF3 value, 0x0A for a
    // strict array.
    if (!in_.peekU8(marker))
        return truncated();
    format = marker == 0x11 ? BodyFormat::Amf3
             : marker == 0x0A ? BodyFormat::ArgumentList
                              : BodyFormat::Amf0;
    return readAmf0(out, Slot{-1, 0});
}

Result<Value> Decoder::amf3Value()
{
    Value v;
    resetTables(&v);
    if (!readAmf3(v, Slot{-1, 0}))
        return *error_;
    if (!in_.atEnd())
        return Error{"trailing bytes after the value", in_.position()};
    return v;
}

Result<Value> Decoder::amf0Value()
{
    Value v;
    resetTables(&v);
    if (!readAmf0(v, Slot{-1, 0}))
        return *error_;
    if (!in_.atEnd())
        return Error{"trailing bytes after the value", in_.position()};
    return v;
}

// ---- AMF0 ----

bool Decoder::readAmf0Utf8(std::uint32_t length, std::string &out)
{
    std::string_view bytes;
    // The length is checked against the input first, so a false length is reported as truncation
    // and not charged to the text limit.
    if (length > in_.remaining())
        return truncated();
    if (!countText(length))
        return false;
    if (!in_.readBytes(length, bytes))
        return truncated();
    if (!tarvelo::text::isValidUtf8(bytes))
        return fail("invalid UTF-8 in a string");
    out.assign(bytes);
    return true;
}

// Reads name and value pairs until a zero-length name followed by 0x09. Pairs are appended in
// order and repeated names are not merged, so a member's index is its place in the vector, which
// is what child() needs.
bool Decoder::readAmf0Properties(Value &out, std::int32_t path)
{
    for (;;) {
        std::uint16_t nameLength = 0;
        if (!in_.readU16(nameLength))
            return truncated();
        if (nameLength == 0) {
            std::uint8_t marker = 0;
            if (!in_.readU8(marker))
                return truncated();
            if (marker != 0x09)
                return fail("empty property name not followed by the object end");
            return true;
        }
        std::vector<Member> &members = out.members();
        const std::size_t index = members.size();
        Member &m = members.emplace_back();
        if (!readAmf0Utf8(nameLength, m.name))
            return false;
        if (!readAmf0(m.value, child(path, index, true)))
            return false;
    }
}

bool Decoder::readAmf0(Value &out, Slot slot)
{
    const std::size_t nodesBefore = nodes_;
    const std::size_t textBefore = textBytes_;
    if (!countNode())
        return false;
    std::uint8_t marker = 0;
    if (!in_.readU8(marker))
        return truncated();

    switch (marker) {
    case 0x00: { // number
        double d = 0;
        if (!in_.readDouble(d))
            return truncated();
        out = Value::number(d);
        return true;
    }
    case 0x01: { // boolean
        std::uint8_t b = 0;
        if (!in_.readU8(b))
            return truncated();
        out = Value::boolean(b != 0);
        return true;
    }
    case 0x02:   // string
    case 0x0C:   // long string
    case 0x0F: { // XML document, kept as text
        std::uint32_t length = 0;
        if (marker == 0x02) {
            std::uint16_t shortLength = 0;
            if (!in_.readU16(shortLength))
                return truncated();
            length = shortLength;
        } else if (!in_.readU32(length)) {
            return truncated();
        }
        std::string text;
        if (!readAmf0Utf8(length, text))
            return false;
        out = marker == 0x0F ? Value::xml(std::move(text)) : Value::string(std::move(text));
        return true;
    }
    case 0x03:   // anonymous object
    case 0x08:   // ECMA array
    case 0x10: { // typed object
        std::string className;
        if (marker == 0x08) {
            std::uint32_t countHint = 0; // not trusted: writers put 0 or miscount
            if (!in_.readU32(countHint))
                return truncated();
        } else if (marker == 0x10) {
            std::uint16_t length = 0;
            if (!in_.readU16(length))
                return truncated();
            if (!readAmf0Utf8(length, className))
                return false;
        }
        if (!enter())
            return false;
        // out becomes a container before its children are read, since they are stored straight
        // into it and later lookups walk through it. The table entry is made before the children
        // too: entries are numbered in the order containers start, so an outer object comes before
        // those inside it.
        out = marker == 0x08 ? Value::array() : Value::object(std::move(className));
        std::int32_t path = 0;
        const std::size_t entry = beginEntry(amf0Objects_, slot, path);
        if (!readAmf0Properties(out, path))
            return false;
        leave();
        finishEntry(amf0Objects_, entry, nodesBefore, textBefore);
        return true;
    }
    case 0x04:
        return fail("AMF0 movieclip marker is reserved");
    case 0x05:
        out = Value::null();
        return true;
    case 0x06:
        out = Value::undefined();
        return true;
    case 0x07: { // reference
        std::uint16_t index = 0;
        if (!in_.readU16(index))
            return truncated();
        return copyReference(amf0Objects_, index, out);
    }
    case 0x09:
        return fail("object end marker outside an object");
    case 0x0A: { // strict array
        std::uint32_t count = 0;
        if (!in_.readU32(count))
            return truncated();
        // Each element takes at least its marker byte, so a count above the bytes left cannot be
        // met: a count of 10 with 9 bytes left fails before anything is reserved.
        if (count > in_.remaining())
            return fail("array count larger than the data");
        if (!enter())
            return false;
        out = Value::array();
        std::int32_t path = 0;
        const std::size_t entry = beginEntry(amf0Objects_, slot, path);
        std::vector<Value> &dense = out.dense();
        dense.reserve(std::min<std::size_t>(count, kMaxReserve));
        for (std::uint32_t i = 0; i < count; ++i) {
            dense.emplace_back();
            if (!readAmf0(dense.back(), child(path, i, false)))
                return false;
        }
        leave();
        finishEntry(amf0Objects_, entry, nodesBefore, textBefore);
        return true;
    }
    case 0x0B: { // date; the time zone is reserved and ignored
        double millis = 0;
        std::uint16_t timeZone = 0;
        if (!in_.readDouble(millis) || !in_.readU16(timeZone))
            return truncated();
        out = Value::date(millis);
        return true;
    }
    case 0x0D:
        return fail("AMF0 unsupported marker");
    case 0x0E:
        return fail("AMF0 recordset marker is reserved");
    case 0x11: // the single next value is AMF3
        // The same out and slot go through, so the marker adds no level to the tree, though
        // readAmf3() counts a second node for it. The AMF3 tables persist over several such values
        // in one body.
        return readAmf3(out, slot);
    default:
        return fail("unknown AMF0 marker");
    }
}

// ---- AMF3 ----

bool Decoder::readAmf3String(std::string_view &out)
{
    std::uint32_t header = 0;
    if (!in_.readU29(header))
        return truncated();
    // A set low bit means the bytes follow inline and the rest is their length: 0x07 is 3 bytes.
    // Otherwise the rest is a table index: 0x04 is entry 2. Both the result and the table entries
    // are views, so the bytes behind them must outlive the decode.
    if (header & 1) {
        const std::size_t length = header >> 1;
        if (length > in_.remaining())
            return truncated();
        if (!countText(length))
            return false;
        if (!in_.readBytes(length, out))
            return truncated();
        if (length == 0)
            return true; // the empty string never enters the table
        if (!tarvelo::text::isValidUtf8(out))
            return fail("invalid UTF-8 in a string");
        amf3Strings_.push_back(out);
        return true;
    }
    const std::size_t index = header >> 1;
    if (index >= amf3Strings_.size())
        return fail("string reference out of range");
    out = amf3Strings_[index];
    // A reference is charged its full length, since the caller may copy the text: a 1000-byte
    // string referenced 50 times costs another 50000 bytes.
    return countText(out.size());
}

// Name and value pairs up to the empty name, appended to the members of `out`: an array's
// associative part or an object's dynamic members.
bool Decoder::readAmf3Pairs(Value &out, std::int32_t path)
{
    for (;;) {
        std::string_view name;
        if (!readAmf3String(name))
            return false;
        if (name.empty())
            return true;
        std::vector<Member> &members = out.members();
        const std::size_t index = members.size();
        Member &m = members.emplace_back();
        m.name.assign(name);
        if (!readAmf3(m.value, child(path, index, true)))
            return false;
    }
}

bool Decoder::readAmf3(Value &out, Slot slot)
{
    if (!countNode())
        return false;
    std::uint8_t marker = 0;
    if (!in_.readU8(marker))
        return truncated();

    switch (marker) {
    case 0x00:
        out = Value::undefined();
        return true;
    case 0x01:
        out = Value::null();
        return true;
    case 0x02:
        out = Value::boolean(false);
        return true;
    case 0x03:
        out = Value::boolean(true);
        return true;
    case 0x04: { // 29-bit signed integer
        std::uint32_t u = 0;
        if (!in_.readU29(u))
            return truncated();
        std::int32_t v = static_cast<std::int32_t>(u);
        // Bit 28 is the sign of the 29-bit number, and subtracting 2 to the power 29 extends it:
        // 0x1FFFFFFF becomes 536870911 - 536870912 = -1, and 0x10000000 becomes -268435456, the
        // lowest value.
        if (u & 0x10000000u)
            v -= 0x20000000;
        out = Value::integer(v);
        return true;
    }
    case 0x05: {
        double d = 0;
        if (!in_.readDouble(d))
            return truncated();
        out = Value::number(d);
        return true;
    }
    case 0x06: {
        std::string_view s;
        if (!readAmf3String(s))
            return false;
        out = Value::string(std::string(s));
        return true;
    }
    case 0x07: // XMLDocument
    case 0x0B: // XML
    case 0x0C: // ByteArray
        return readAmf3Blob(marker, out, slot);
    case 0x08:
        return readAmf3Date(out, slot);
    case 0x09:
        return readAmf3Array(out, slot);
    case 0x0A:
        return readAmf3Object(out, slot);
    case 0x0D:
    case 0x0E:
    case 0x0F:
    case 0x10:
        return readAmf3Vector(marker, out, slot);
    case 0x11:
        return fail("AMF3 dictionaries are not supported");
    default:
        return fail("unknown AMF3 marker");
    }
}

// Reads XML text and byte arrays, which share one layout and use the object table, not the string
// table. Their length is charged as text even for binary data, and they skip enter() because they
// hold no children.
bool Decoder::readAmf3Blob(std::uint8_t marker, Value &out, Slot slot)
{
    // readAmf3() has already counted this value, so one is taken off to include its own node in
    // the entry's size.
    const std::size_t nodesBefore = nodes_ - 1;
    const std::size_t textBefore = textBytes_;
    std::uint32_t header = 0;
    if (!in_.readU29(header))
        return truncated();
    if ((header & 1) == 0)
        return copyReference(amf3Objects_, header >> 1, out);
    const std::size_t length = header >> 1;
    if (length > in_.remaining())
        return truncated();
    if (!countText(length))
        return false;
    std::int32_t path = 0;
    const std::size_t entry = beginEntry(amf3Objects_, slot, path);
    std::string_view bytes;
    if (!in_.readBytes(length, bytes))
        return truncated();
    if (marker == 0x0C) {
        out = Value::byteArray(
            std::span(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()));
    } else {
        if (!tarvelo::text::isValidUtf8(bytes))
            return fail("invalid UTF-8 in XML text");
        out = Value::xml(std::string(bytes));
    }
    finishEntry(amf3Objects_, entry, nodesBefore, textBefore);
    return true;
}

bool Decoder::readAmf3Date(Value &out, Slot slot)
{
    const std::size_t nodesBefore = nodes_ - 1;
    std::uint32_t header = 0;
    if (!in_.readU29(header))
        return truncated();
    if ((header & 1) == 0)
        return copyReference(amf3Objects_, header >> 1, out);
    std::int32_t path = 0;
    const std::size_t entry = beginEntry(amf3Objects_, slot, path);
    double millis = 0;
    if (!in_.readDouble(millis))
        return truncated();
    out = Value::date(millis);
    // Passing the current text count makes the entry's text size 0, so a reference to a date costs
    // nodes alone.
    finishEntry(amf3Objects_, entry, nodesBefore, textBytes_);
    return true;
}

// Fills both kinds of children: named pairs go to the members, then count elements go to the dense
// part. Their steps differ in the low bit, so member 0 and element 0 have separate paths.
bool Decoder::readAmf3Array(Value &out, Slot slot)
{
    const std::size_t nodesBefore = nodes_ - 1;
    const std::size_t textBefore = textBytes_;
    std::uint32_t header = 0;
    if (!in_.readU29(header))
        return truncated();
    if ((header & 1) == 0)
        return copyReference(amf3Objects_, header >> 1, out);
    const std::size_t count = header >> 1;
    if (count > in_.remaining())
        return fail("array count larger than the data");
    if (!enter())
        return false;
    out = Value::array();
    std::int32_t path = 0;
    const std::size_t entry = beginEntry(amf3Objects_, slot, path);
    // The associative part comes first.
    if (!readAmf3Pairs(out, path))
        return false;
    std::vector<Value> &dense = out.dense();
    dense.reserve(std::min(count, kMaxReserve));
    for (std::size_t i = 0; i < count; ++i) {
        dense.emplace_back();
        if (!readAmf3(dense.back(), child(path, i, false)))
            return false;
    }
    leave();
    finishEntry(amf3Objects_, entry, nodesBefore, textBefore);
    return true;
}

bool Decoder::readAmf3Object(Value &out, Slot slot)
{
    const std::size_t nodesBefore = nodes_ - 1;
    const std::size_t textBefore = textBytes_;
    std::uint32_t header = 0;
    if (!in_.readU29(header))
        return truncated();
    if ((header & 1) == 0)
        return copyReference(amf3Objects_, header >> 1, out);

    // The object takes its table slot when it starts, before its traits and members.
    std::int32_t path = 0;
    const std::size_t entry = beginEntry(amf3Objects_, slot, path);

    std::size_t traitsIndex = 0;
    // The low bits choose the form. 01 refers to earlier traits, with the index above them: 0x05
    // is traits 1. 111 is externalizable. 011 gives new traits inline, with bit 3 for dynamic and
    // the sealed count from bit 4: 0x2B is dynamic with two sealed names.
    if ((header & 3) == 1) {
        traitsIndex = header >> 2;
        if (traitsIndex >= amf3Traits_.size())
            return fail("traits reference out of range");
    } else if ((header & 7) == 7) {
        // Only the class itself knows how long its data is, so it cannot even be skipped.
        std::string_view className;
        if (!readAmf3String(className))
            return false;
        return fail("externalizable object of class '" + printable(className)
                    + "' cannot be read");
    } else {
        Traits traits;
        traits.dynamic = (header & 8) != 0;
        const std::size_t sealedCount = header >> 4;
        if (!readAmf3String(traits.className))
            return false;
        if (sealedCount > in_.remaining())
            return fail("member count larger than the data");
        traits.sealed.reserve(std::min(sealedCount, kMaxReserve));
        for (std::size_t i = 0; i < sealedCount; ++i) {
            std::string_view name;
            if (!readAmf3String(name))
                return false;
            traits.sealed.push_back(name);
        }
        traitsIndex = amf3Traits_.size();
        // Stored before any member value is read, so nested objects can already refer to these
        // traits, and numbered in the order they appear.
        amf3Traits_.push_back(std::move(traits));
    }

    if (!enter())
        return false;
    // Class names are kept as data only; nothing is looked up or created from them.
    out = Value::object(std::string(amf3Traits_[traitsIndex].className));
    // The text is charged again because each object gets its own copy of the name. A 10-byte class
    // name read inline costs 20 bytes for the first object and 10 for each later one that refers
    // to its traits. Sealed names below are charged the same way.
    if (!countText(amf3Traits_[traitsIndex].className.size()))
        return false;
    // Objects sharing traits usually have the same members; size for what the last one had.
    out.members().reserve(amf3Traits_[traitsIndex].memberHint);
    // Nested objects may add traits, so the entry is looked up again on every use.
    const std::size_t sealedCount = amf3Traits_[traitsIndex].sealed.size();
    for (std::size_t i = 0; i < sealedCount; ++i) {
        const std::string_view name = amf3Traits_[traitsIndex].sealed[i];
        if (!countText(name.size()))
            return false;
        std::vector<Member> &members = out.members();
        Member &m = members.emplace_back();
        m.name.assign(name);
        // The members were empty at the start, so sealed name i is also member i and its step can
        // use i directly. Values come in the order of the sealed names and carry no names
        // themselves.
        if (!readAmf3(m.value, child(path, i, true)))
            return false;
    }
    if (amf3Traits_[traitsIndex].dynamic && !readAmf3Pairs(out, path))
        return false;
    // The cap keeps one large object from making each later object with these traits reserve more
    // than 1024 members.
    amf3Traits_[traitsIndex].memberHint = std::min(out.members().size(), kMaxReserve);
    leave();
    finishEntry(amf3Objects_, entry, nodesBefore, textBefore);
    return true;
}

// Turns typed vectors into plain arrays. Numeric elements carry no markers, so they are read here
// at their fixed width and counted one by one; marker 0x10 holds full AMF3 values and goes through
// readAmf3(), which counts them itself.
bool Decoder::readAmf3Vector(std::uint8_t marker, Value &out, Slot slot)
{
    const std::size_t nodesBefore = nodes_ - 1;
    const std::size_t textBefore = textBytes_;
    std::uint32_t header = 0;
    if (!in_.readU29(header))
        return truncated();
    if ((header & 1) == 0)
        return copyReference(amf3Objects_, header >> 1, out);
    const std::size_t count = header >> 1;
    std::uint8_t fixed = 0; // fixed-length flag; it has no meaning for a plain array
    if (!in_.readU8(fixed))
        return truncated();
    // The smallest size of one element; for 0x10 that is a lone marker byte. With 20 bytes left,
    // 20 / 8 allows two doubles and a count of 3 fails.
    const std::size_t elementSize = marker == 0x0F ? 8 : marker == 0x10 ? 1 : 4;
    if (count > in_.remaining() / elementSize)
        return fail("vector count larger than the data");
    if (!enter())
        return false;
    std::string_view typeName;
    // The type name is not kept, but it must be read: it stands before the elements, and it may
    // add a string table entry that later indexes count on.
    if (marker == 0x10 && !readAmf3String(typeName))
        return false;
    out = Value::array();
    std::int32_t path = 0;
    const std::size_t entry = beginEntry(amf3Objects_, slot, path);
    std::vector<Value> &dense = out.dense();
    dense.reserve(std::min(count, kMaxReserve));
    for (std::size_t i = 0; i < count; ++i) {
        if (marker == 0x10) {
            dense.emplace_back();
            if (!readAmf3(dense.back(), child(path, i, false)))
                return false;
            continue;
        }
        if (!countNode())
            return false;
        if (marker == 0x0F) {
            double d = 0;
            if (!in_.readDouble(d))
                return truncated();
            dense.push_back(Value::number(d));
        } else {
            std::uint32_t u = 0;
            if (!in_.readU32(u))
                return truncated();
            // Like AMF3 integers: 29 signed bits stay integers, anything wider is a number, so
            // writing the value back gives the same type.
            const std::int64_t i = marker == 0x0D ? std::int64_t{static_cast<std::int32_t>(u)}
                                                  : std::int64_t{u};
            // Raw 0xFFFFFFFF is -1 under marker 0x0D and stays an integer, but 4294967295 under
            // 0x0E and becomes a number. The integer range is -268435456 to 268435455.
            if (i >= -(std::int64_t{1} << 28) && i < (std::int64_t{1} << 28))
                dense.push_back(Value::integer(i));
            else
                dense.push_back(Value::number(static_cast<double>(i)));
        }
    }
    leave();
    finishEntry(amf3Objects_, entry, nodesBefore, textBefore);
    return true;
}

} // namespace amf::detail

#pragma once

#include "ByteReader.h"
#include "amf/Codec.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace amf::detail {

// Reads AMF0 envelopes and AMF0/AMF3 values from untrusted bytes into value trees.
// Shared or cyclic data is turned into a tree: a reference to a finished value is copied (and
// counted in full against the node and text limits), a reference to an unfinished one is refused.
class Decoder
{
public:
    Decoder(std::span<const std::uint8_t> bytes, const DecodeLimits &limits);

    [[nodiscard]] Result<Packet> packet();
    [[nodiscard]] Result<Value> amf3Value();
    [[nodiscard]] Result<Value> amf0Value();

private:
    // Where a value sits in the tree being built: a chain of (parent, child step) links that stays
    // valid while vectors grow, unlike pointers.
    struct PathLink
    {
        std::int32_t parent; // -1: the root of the current body
        std::uint32_t step;  // child index * 2, +1 for a member / associative entry
    };
    // An entry of the AMF0 or AMF3 object table.
    struct TableEntry
    {
        std::int32_t path;
        bool finished = false;
        std::size_t nodes = 0;     // nodes in the finished subtree, copies included
        std::size_t textBytes = 0; // text bytes in the finished subtree
    };
    // AMF3 traits: class name, dynamic flag, sealed member names.
    struct Traits
    {
        std::string_view className;
        bool dynamic = false;
        std::vector<std::string_view> sealed;
        std::size_t memberHint = 0; // members of the last object with these traits, for reserve
    };
    // Position of a value about to be decoded: its parent's path link and its step there.
    struct Slot
    {
        std::int32_t parent;
        std::uint32_t step;
    };

    bool fail(std::string message);
    bool truncated() { return fail("unexpected end of data"); }
    bool countNode();
    bool countText(std::size_t n);
    bool enter();
    void leave() { --depth_; }

    void resetTables(Value *root);
    std::size_t beginEntry(std::vector<TableEntry> &table, Slot slot, std::int32_t &path);
    void finishEntry(std::vector<TableEntry> &table, std::size_t index, std::size_t nodesBefore,
                     std::size_t textBefore);
    bool copyReference(std::vector<TableEntry> &table, std::size_t index, Value &out);
    const Value &resolve(std::int32_t path);
    static Slot child(std::int32_t parentPath, std::size_t index, bool member);

    bool readBody(Value &out, BodyFormat &format);
    bool readEnvelopeString(std::string &out);

    bool readAmf0(Value &out, Slot slot);
    bool readAmf0Utf8(std::uint32_t length, std::string &out);
    bool readAmf0Properties(Value &out, std::int32_t path);

    bool readAmf3(Value &out, Slot slot);
    bool readAmf3String(std::string_view &out);
    bool readAmf3Pairs(Value &out, std::int32_t path);
    bool readAmf3Object(Value &out, Slot slot);
    bool readAmf3Array(Value &out, Slot slot);
    bool readAmf3Vector(std::uint8_t marker, Value &out, Slot slot);
    bool readAmf3Blob(std::uint8_t marker, Value &out, Slot slot);
    bool readAmf3Date(Value &out, Slot slot);

    ByteReader in_;
    DecodeLimits limits_;
    std::optional<Error> error_;
    std::size_t nodes_ = 0;
    std::size_t textBytes_ = 0;
    std::size_t depth_ = 0;

    Value *root_ = nullptr;
    std::vector<PathLink> paths_;
    std::vector<std::uint32_t> steps_; // scratch for resolve()
    std::vector<TableEntry> amf0Objects_;
    std::vector<TableEntry> amf3Objects_;
    std::vector<std::string_view> amf3Strings_;
    std::vector<Traits> amf3Traits_;
};

} // namespace amf::detail

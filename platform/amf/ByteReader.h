#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace amf::detail {

// Bounds-checked big-endian cursor over untrusted bytes; every read says whether it fit.
class ByteReader
{
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    [[nodiscard]] std::size_t position() const { return pos_; }
    [[nodiscard]] std::size_t remaining() const { return bytes_.size() - pos_; }
    [[nodiscard]] bool atEnd() const { return pos_ == bytes_.size(); }

    [[nodiscard]] bool peekU8(std::uint8_t &v) const
    {
        if (remaining() < 1)
            return false;
        v = bytes_[pos_];
        return true;
    }

    [[nodiscard]] bool readU8(std::uint8_t &v)
    {
        if (!peekU8(v))
            return false;
        ++pos_;
        return true;
    }

    [[nodiscard]] bool readU16(std::uint16_t &v)
    {
        if (remaining() < 2)
            return false;
        v = static_cast<std::uint16_t>((bytes_[pos_] << 8) | bytes_[pos_ + 1]);
        pos_ += 2;
        return true;
    }

    [[nodiscard]] bool readU32(std::uint32_t &v)
    {
        if (remaining() < 4)
            return false;
        v = (std::uint32_t{bytes_[pos_]} << 24) | (std::uint32_t{bytes_[pos_ + 1]} << 16)
            | (std::uint32_t{bytes_[pos_ + 2]} << 8) | std::uint32_t{bytes_[pos_ + 3]};
        pos_ += 4;
        return true;
    }

    [[nodiscard]] bool readDouble(double &v)
    {
        if (remaining() < 8)
            return false;
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits = (bits << 8) | bytes_[pos_ + i];
        std::memcpy(&v, &bits, sizeof v);
        pos_ += 8;
        return true;
    }

    // AMF3 U29: up to three 7-bit groups, then a full 8-bit fourth byte.
    [[nodiscard]] bool readU29(std::uint32_t &v)
    {
        std::uint32_t result = 0;
        for (int i = 0; i < 3; ++i) {
            std::uint8_t b = 0;
            if (!readU8(b))
                return false;
            result = (result << 7) | (b & 0x7Fu);
            if ((b & 0x80u) == 0) {
                v = result;
                return true;
            }
        }
        std::uint8_t b = 0;
        if (!readU8(b))
            return false;
        v = (result << 8) | b;
        return true;
    }

    // A view of the next n bytes; the caller has checked nothing, this does.
    [[nodiscard]] bool readBytes(std::size_t n, std::string_view &v)
    {
        if (n > remaining())
            return false;
        v = std::string_view(reinterpret_cast<const char *>(bytes_.data() + pos_), n);
        pos_ += n;
        return true;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

} // namespace amf::detail

#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace amf::detail {

// The writer's view of the AMF3 string table: text -> table index, open addressing with a cheap
// hash, because every string value and name of a body passes through it.
class StringIndex
{
public:
    static constexpr std::uint32_t npos = 0xFFFFFFFFu;

    void clear()
    {
        slots_.assign(slots_.empty() ? 0 : 64, Slot{});
        size_ = 0;
    }

    [[nodiscard]] std::uint32_t size() const { return size_; }

    // The index of s, or npos after adding s with the next index.
    std::uint32_t findOrAdd(std::string_view s)
    {
        if ((size_ + 1) * 2 > slots_.size())
            grow();
        const std::size_t mask = slots_.size() - 1;
        const std::uint64_t h = hash(s);
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            Slot &slot = slots_[i];
            if (slot.data == nullptr) {
                slot = Slot{s.data(), s.size(), h, size_++};
                return npos;
            }
            if (slot.hash == h && slot.size == s.size() && std::memcmp(slot.data, s.data(), s.size()) == 0)
                return slot.index;
        }
    }

private:
    struct Slot
    {
        const char *data = nullptr;
        std::size_t size = 0;
        std::uint64_t hash = 0;
        std::uint32_t index = 0;
    };

    static std::uint64_t hash(std::string_view s)
    {
        std::uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
        std::size_t i = 0;
        for (; i + 8 <= s.size(); i += 8) {
            std::uint64_t k;
            std::memcpy(&k, s.data() + i, sizeof k);
            h = (h ^ k) * 0xBF58476D1CE4E5B9ull;
            h ^= h >> 31;
        }
        // The tail byte by byte: a short variable-length copy to memory stalls the load after it.
        std::uint64_t tail = 0;
        for (; i < s.size(); ++i)
            tail = (tail << 8) | static_cast<unsigned char>(s[i]);
        h = (h ^ tail) * 0x94D049BB133111EBull;
        return h ^ (h >> 29);
    }

    void grow()
    {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
        const std::size_t mask = slots_.size() - 1;
        for (const Slot &slot : old) {
            if (slot.data == nullptr)
                continue;
            std::size_t i = slot.hash & mask;
            while (slots_[i].data != nullptr)
                i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }

    std::vector<Slot> slots_;
    std::uint32_t size_ = 0;
};

} // namespace amf::detail

#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tarvelo::server {

// The tags of the last versions of the tree a process served, each with its change log
// number, so a client that names one can be sent what changed since. Bounded: the oldest
// version is forgotten when a new one comes in over the capacity.
class VersionRing
{
public:
    explicit VersionRing(std::size_t capacity);

    // A version with its two tags (identity and gzip); a version already known is ignored.
    void add(const std::string &identityTag, const std::string &gzipTag, std::uint64_t number);
    [[nodiscard]] std::optional<std::uint64_t> find(std::string_view tag) const;
    // The number of the oldest version known, or of none (0).
    [[nodiscard]] std::uint64_t oldest() const;
    void clear();

private:
    struct Version
    {
        std::string identityTag;
        std::string gzipTag;
        std::uint64_t number;
    };

    std::size_t m_capacity;
    std::deque<Version> m_versions;
    std::unordered_map<std::string, std::uint64_t> m_byTag;
};

} // namespace tarvelo::server

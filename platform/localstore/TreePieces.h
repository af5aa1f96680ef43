#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One site of the stored country tree, kept by the store as a row of its own so that a change
// to the tree never rewrites it whole and a screen reads only what it shows.
struct SitePiece {
    std::int64_t id = 0;          // the store's number for it, 0 until added
    std::string countryIndex;     // the site's `country` text, for look-ups
    std::string siteIndex;        // the site's `index` text
    std::string head;             // site JSON with its comments array emptied
    std::size_t commentsAt = std::string::npos; // just after the emptied array's `[`
    std::string comments;         // the comments array's inner text
    std::string findings;         // opaque to the store
};

// Which pieces make the stored tree, in order, with each country's own JSON: the stored form
// of the tree's entry when the tree is kept in pieces.
struct TreeIndex {
    struct Country {
        std::string head;         // country JSON with its sites array emptied
        std::size_t sitesAt = std::string::npos; // just after that array's `[`; npos: no array
        std::vector<std::int64_t> sites;
        bool operator==(const Country &) const = default;
    };
    std::vector<Country> countries;
    bool operator==(const TreeIndex &) const = default;

    // Compact and versioned; never starts with '[', so it cannot pass for a tree in one piece.
    [[nodiscard]] std::string encode() const;
    // Refuses anything that encode() did not write: a wrong version, counts that disagree, an
    // offset past its head, sites without a sites array, bytes left over.
    [[nodiscard]] static std::optional<TreeIndex> decode(std::string_view bytes);
    // Whether the bytes claim to be an index (of any version), as opposed to a tree in one piece.
    [[nodiscard]] static bool looksLikeIndex(std::string_view bytes);

    // The most site ids an index may name, so a damaged count cannot exhaust memory.
    static constexpr std::size_t MaxSites = std::size_t(1) << 24;
};

} // namespace platform

#pragma once

#include <cstdint>
#include <memory>

namespace tarvelo::server {

struct CountriesAnswer;
struct NumberedTree;
struct TreeChanges;

// Cuts the country tree into the pieces of its answer: all of them from the whole tree, or
// a held answer brought up to date by making anew only the sites a change touched.
class CountryTreePieces
{
public:
    // Every piece anew; the sites are serialised and compressed on several threads.
    [[nodiscard]] static std::shared_ptr<const CountriesAnswer> whole(const NumberedTree &tree);

    // `held` as of `changes.newest`: the sites the changes name are made anew, every other
    // piece is shared with `held`. Comment counts of versions before `keepFrom` are dropped.
    // Empty when the changes do not fit the held tree (a site went away, lost comments, was
    // renamed or moved): the caller reads the whole tree then. `sitesMade` counts the sites made anew.
    [[nodiscard]] static std::shared_ptr<const CountriesAnswer>
    updated(const CountriesAnswer &held, const TreeChanges &changes, std::uint64_t keepFrom, std::size_t &sitesMade);
};

} // namespace tarvelo::server

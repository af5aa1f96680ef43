#pragma once

#include "valueObjects/RecordTypes.h"

#include "localstore/TreePieces.h"

#include <functional>
#include <memory>

namespace platform {
class LocalSharedStore;
}

namespace model::proxy {

// Makes the country tree from the offline store's index of pieces: the countries are decoded
// at once (a few small heads), a country's sites when first asked for, a site's comments when
// first asked for. So a start decodes what the first screen shows, whatever the tree's size.
class StoredTree
{
public:
    StoredTree() = delete;

    // Where a list whose pieces are gone (a later tree replaced them) is read instead: the same
    // country's sites, or the same site's comments, in the tree held now.
    struct Fallback
    {
        std::function<valueObjects::SitesListPtr(const valueObjects::CountriesList *tree, const valueObjects::Text &country)>
            sites;
        std::function<valueObjects::CommentsListPtr(const valueObjects::CountriesList *tree,
                                                    const valueObjects::Text &country, const valueObjects::Text &site)>
            comments;
    };

    // Null when a country's head cannot be decoded.
    [[nodiscard]] static valueObjects::CountryTree make(const std::shared_ptr<platform::LocalSharedStore> &store,
                                                        const platform::TreeIndex &index, Fallback fallback = {});
};

} // namespace model::proxy

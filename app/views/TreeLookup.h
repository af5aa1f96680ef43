#pragma once

#include "valueObjects/RecordTypes.h"

namespace views {

// Finds the lists the browsing screens show at given positions of the country tree. A position
// the tree does not hold, or a list field that is absent, gives nothing, so the screen shows an
// empty list instead of failing.
class TreeLookup
{
public:
    TreeLookup() = delete;

    [[nodiscard]] static valueObjects::CountriesPtr countryAt(const valueObjects::CountryTree &tree, int countryIndex);
    [[nodiscard]] static valueObjects::SitesListPtr sitesAt(const valueObjects::CountryTree &tree, int countryIndex);
    [[nodiscard]] static valueObjects::SitesPtr siteAt(const valueObjects::CountryTree &tree, int countryIndex, int siteIndex);
    [[nodiscard]] static valueObjects::CommentsListPtr commentsAt(const valueObjects::CountryTree &tree, int countryIndex,
                                                                  int siteIndex);

    // The element at a position of a record list, or nothing when the list does not hold it.
    template <class ListPtr>
    [[nodiscard]] static auto elementAt(const ListPtr &list, int position) -> typename ListPtr::element_type::value_type
    {
        if (!list || position < 0 || static_cast<std::size_t>(position) >= list->size())
            return {};
        return list->at(static_cast<std::size_t>(position));
    }
};

} // namespace views

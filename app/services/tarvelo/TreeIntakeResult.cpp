/*
 * Flattens a tree's index into one list of site piece ids, country by country in index order.
 */
#include "services/tarvelo/TreeIntakeResult.h"

namespace services::tarvelo {

std::vector<std::int64_t> TreeIntakeResult::pieces() const
{
    std::vector<std::int64_t> ids;
    for (const platform::TreeIndex::Country &country : index.countries)
        ids.insert(ids.end(), country.sites.begin(), country.sites.end());
    return ids;
}

} // namespace services::tarvelo

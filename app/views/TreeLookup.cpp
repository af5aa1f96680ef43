#include "views/TreeLookup.h"

#include "valueObjects/Countries.h"
#include "valueObjects/Sites.h"

namespace views {

using namespace valueObjects;

CountriesPtr TreeLookup::countryAt(const CountryTree &tree, int countryIndex)
{
    return elementAt(tree, countryIndex);
}

SitesListPtr TreeLookup::sitesAt(const CountryTree &tree, int countryIndex)
{
    const CountriesPtr country = countryAt(tree, countryIndex);
    return country ? country->sites() : nullptr;
}

SitesPtr TreeLookup::siteAt(const CountryTree &tree, int countryIndex, int siteIndex)
{
    return elementAt(sitesAt(tree, countryIndex), siteIndex);
}

CommentsListPtr TreeLookup::commentsAt(const CountryTree &tree, int countryIndex, int siteIndex)
{
    const SitesPtr site = siteAt(tree, countryIndex, siteIndex);
    return site ? site->comments() : nullptr;
}

} // namespace views

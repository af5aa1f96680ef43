/*
 * Keeps the chosen country and site positions in two independent static integers, both 0 at start;
 * setting a new country leaves the site position as it was.
 */
#include "model/proxy/CurrentProxy.h"

namespace model::proxy {

std::int32_t CurrentProxy::s_countryIndex = 0;
std::int32_t CurrentProxy::s_siteIndex = 0;

std::int32_t CurrentProxy::CountryIndex() { return s_countryIndex; }

void CurrentProxy::setCountryIndex(std::int32_t index)
{
    if (index >= 0)
        s_countryIndex = index;
}

std::int32_t CurrentProxy::SiteIndex() { return s_siteIndex; }

void CurrentProxy::setSiteIndex(std::int32_t index)
{
    if (index >= 0)
        s_siteIndex = index;
}

} // namespace model::proxy

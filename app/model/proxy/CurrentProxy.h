#pragma once

#include <cstdint>

namespace model::proxy {

// Where the user is in the country tree during a run: the positions (not the records' own
// index fields) of the chosen country and of the chosen site within it.
class CurrentProxy
{
public:
    CurrentProxy() = delete;

    [[nodiscard]] static std::int32_t CountryIndex();
    // A negative position is ignored; 0 and above replace the index.
    static void setCountryIndex(std::int32_t index);
    [[nodiscard]] static std::int32_t SiteIndex();
    // As setCountryIndex.
    static void setSiteIndex(std::int32_t index);

private:
    static std::int32_t s_countryIndex;
    static std::int32_t s_siteIndex;
};

} // namespace model::proxy

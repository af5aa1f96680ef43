#include "flows/FormSummaries.h"

#include "valueObjects/Countries.h"
#include "valueObjects/Sites.h"

#include <cmath>

namespace flows::FormSummaries {

namespace {
std::optional<QString> optionalText(const valueObjects::Text &text)
{
    if (text.isAbsent())
        return std::nullopt;
    return text.toString();
}
} // namespace

model::proxy::SiteSummary site(const model::SiteInputs &inputs, const valueObjects::CountriesPtr &country)
{
    model::proxy::SiteSummary summary;
    summary.site = inputs.nameTxt;
    summary.date = inputs.dateTxt;
    summary.comment = inputs.observationTxt;
    summary.description = inputs.descriptionTxt;
    summary.location = inputs.locationTxt;
    if (country)
        summary.country = optionalText(country->country());
    return summary;
}

model::proxy::InformationSummary information(const model::CommentInputs &inputs, const valueObjects::SitesPtr &site,
                                      const valueObjects::CountryTree &tree)
{
    model::proxy::InformationSummary summary;
    summary.date = inputs.dateTxt;
    summary.info = inputs.observationTxt;
    if (site) {
        if (const valueObjects::CountriesPtr country = countryNumbered(tree, wholeNumber(site->country())))
            summary.country = optionalText(country->country());
        summary.location = optionalText(site->site());
    }
    return summary;
}

long long wholeNumber(const valueObjects::Text &number)
{
    if (number.isAbsent())
        return 0;
    // Leading and trailing blanks are allowed, as in "3 "; "3 birds" is not a number.
    bool ok = false;
    const double value = number.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::fabs(value) >= 9.0e18)
        return 0;
    return static_cast<long long>(std::trunc(value));
}

valueObjects::CountriesPtr countryNumbered(const valueObjects::CountryTree &tree, long long number)
{
    if (!tree)
        return nullptr;
    for (const valueObjects::CountriesPtr &country : *tree) {
        if (country && wholeNumber(country->index()) == number)
            return country;
    }
    return nullptr;
}

} // namespace flows::FormSummaries

#pragma once

#include "model/GatewayArguments.h"
#include "model/proxy/FBProxy.h"
#include "valueObjects/RecordTypes.h"

#include <optional>

namespace flows {

// The summaries the two forms hand to FBProxy once the gateway accepted an entry: what the
// user typed, plus where the entry belongs in the country tree.
namespace FormSummaries {

// The new site with the name of the country the form was opened for.
[[nodiscard]] model::proxy::SiteSummary site(const model::SiteInputs &inputs, const valueObjects::CountriesPtr &country);

// The new comment with the site's name and the name of the first country of `tree` whose
// number equals the site's country number; no country when none matches.
[[nodiscard]] model::proxy::InformationSummary information(const model::CommentInputs &inputs, const valueObjects::SitesPtr &site,
                                                    const valueObjects::CountryTree &tree);

// A record number read as a whole number: a fraction is cut off, and an absent text or one
// that is not a number reads as 0 ("03" and "3.9" both read 3).
[[nodiscard]] long long wholeNumber(const valueObjects::Text &number);

// The first country of the tree whose index reads as the given whole number.
[[nodiscard]] valueObjects::CountriesPtr countryNumbered(const valueObjects::CountryTree &tree, long long number);

} // namespace FormSummaries
} // namespace flows

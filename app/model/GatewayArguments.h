#pragma once

#include "model/GeoPoint.h"
#include "valueObjects/Text.h"

#include "amf/Value.h"

#include <QString>

#include <optional>

namespace model {

// What the user typed on the Add site screen, sent unchanged, and the position the user took
// for the site, if any.
struct SiteInputs {
    QString nameTxt;
    QString dateTxt;
    QString observationTxt;
    QString descriptionTxt;
    QString locationTxt;
    QString authorTxt;
    std::optional<GeoPoint> position = std::nullopt;
};

// What the user typed on the Add information screen, sent unchanged.
struct CommentInputs {
    QString dateTxt;
    QString observationTxt;
    QString authorTxt;
};

// The argument objects of the three remoting calls, anonymous objects with their fields in
// the order the gateway documents them. Nothing is trimmed, validated or converted.
namespace GatewayArguments {

inline constexpr const char *StoreItemsCall = "store.getStoreItems";
inline constexpr const char *CreateSiteCall = "sites.createSite";
inline constexpr const char *CreateCommentCall = "siteComments.createUpdatedComment";

// {sessionId, userId} from the configuration.
[[nodiscard]] amf::Value storeItems();

// `country` is the current country's position in the tree counted from 1, as an integer,
// whatever the country record's own number says. A position adds the numbers `latitude` and
// `longitude` after the texts; without one the argument is exactly as before positions.
[[nodiscard]] amf::Value createSite(const SiteInputs &inputs, int currentCountryIndex);

// `site` is the text of the site record's own `index` field, not a number.
[[nodiscard]] amf::Value createComment(const CommentInputs &inputs, const valueObjects::Text &siteIndex);

} // namespace GatewayArguments
} // namespace model

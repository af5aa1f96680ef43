#pragma once

#include <string>
#include <string_view>

namespace bench {

// The body of one sites.createSite gateway call as the app sends it: an AMF0 envelope
// holding one AMF3 argument object (session, user, site name, country).
[[nodiscard]] std::string createSiteCall(std::string_view session, std::string_view userId, std::string_view siteName,
                                         int country);

// True when a gateway answer's body says the call was accepted (an AMF0 or AMF3 "VALID"
// session status; "INVALID_SESSION" does not pass).
[[nodiscard]] bool gatewayAccepted(std::string_view body);

} // namespace bench

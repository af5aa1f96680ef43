#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvelo::server {

// Small pieces of HTTP text handling the request handlers and the access log share.
class HttpText
{
public:
    // True when an Accept-Encoding value admits gzip (explicitly, as x-gzip, or through
    // "*"), honouring q=0 as a refusal.
    [[nodiscard]] static bool acceptsGzip(std::string_view acceptEncoding);
    // True when an If-None-Match value names the entity tag (weak comparison, so a W/
    // prefix on either side does not matter) or is "*".
    [[nodiscard]] static bool noneMatchHits(std::string_view ifNoneMatch, std::string_view entityTag);
    // The request target as the access log shows it, control and non-ASCII bytes shown as
    // '?'. Whatever could carry a session id or an access token is replaced by REDACTED: the
    // value of a query parameter whose name, decoded and stripped of punctuation and case,
    // contains "sessionid" or "accesstoken" ("sessionId[]", "%20session_id", "access_token"),
    // and the whole parameter
    // when its name does not say so but its decoded text does ("sessionId%3D...",
    // "%26sessionId%3D..."); likewise the part of the path after a ';'.
    [[nodiscard]] static std::string redactedTarget(std::string_view target);
    // Percent- and plus-decoded text, as forms and query strings encode it.
    [[nodiscard]] static std::string decoded(std::string_view text);
    // True when the text may stand as a header field's value as written (RFC 9110 §5.5):
    // no control character but HTAB, so no CR, LF or NUL that would end the line early.
    [[nodiscard]] static bool isFieldValue(std::string_view value);
    // True for a header field's name: a non-empty token (RFC 9110 §5.6.2).
    [[nodiscard]] static bool isFieldName(std::string_view name);
    // True when the text holds CR, LF or NUL.
    [[nodiscard]] static bool holdsLineBreakOrNul(std::string_view text);
    // The target's path (before '?') and its query parameters, decoded, in order; a
    // parameter without '=' has an empty value.
    static void splitTarget(std::string_view target, std::string &path,
                            std::vector<std::pair<std::string, std::string>> &query);
};

} // namespace tarvelo::server

#pragma once

#include <string>
#include <string_view>

namespace tarvelo::server {

// Small pieces of HTTP text handling the request handlers and the access log share.
class HttpText
{
public:
    // True when an Accept-Encoding value admits gzip (explicitly, as x-gzip, or through
    // "*"), honouring q=0 as a refusal.
    [[nodiscard]] static bool acceptsGzip(std::string_view acceptEncoding);
    // The request target as the access log shows it: the value of every `sessionId`
    // query parameter replaced by REDACTED, control and non-ASCII bytes shown as '?'.
    [[nodiscard]] static std::string redactedTarget(std::string_view target);
};

} // namespace tarvelo::server

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvelo::server {

// Appends JSON literals to a growing text; the server's answers are written straight
// into one buffer rather than built as a document tree first.
class JsonText
{
public:
    // A JSON string: quotes, backslashes and control characters escaped, invalid UTF-8
    // replaced by U+FFFD so the answer always parses.
    static void appendString(std::string &out, std::string_view text);
    // A string, or null for an absent value.
    static void appendOptional(std::string &out, std::optional<std::string_view> text);
    // `"key":` (keys are fixed names of this program and need no escaping).
    static void appendKey(std::string &out, std::string_view key);
};

} // namespace tarvelo::server

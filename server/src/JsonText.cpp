/*
 * Writes JSON strings, nulls and object keys at the end of a caller's buffer; commas, colons'
 * values and braces are the caller's to add.
 */
#include "JsonText.h"

#include <text/JsonString.h>

namespace tarvelo::server {

void JsonText::appendString(std::string &out, std::string_view text) { tarvelo::text::appendJsonString(out, text); }

void JsonText::appendOptional(std::string &out, std::optional<std::string_view> text)
{
    // A present but empty text is still written as a string, not as null.
    if (text)
        appendString(out, *text);
    else
        out.append("null");
}

void JsonText::appendKey(std::string &out, std::string_view key)
{
    out.push_back('"');
    out.append(key);
    out.append("\":");
}

} // namespace tarvelo::server

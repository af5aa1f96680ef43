#include "gateway_call.h"

#include <cstdint>

namespace bench {

namespace {

// AMF3's variable-length unsigned integer (U29), for lengths and small integers.
void appendU29(std::string &out, std::uint32_t v)
{
    if (v < 0x80) {
        out.push_back(char(v));
    } else if (v < 0x4000) {
        out.push_back(char(0x80 | (v >> 7)));
        out.push_back(char(v & 0x7f));
    } else if (v < 0x200000) {
        out.push_back(char(0x80 | (v >> 14)));
        out.push_back(char(0x80 | ((v >> 7) & 0x7f)));
        out.push_back(char(v & 0x7f));
    } else {
        out.push_back(char(0x80 | (v >> 22)));
        out.push_back(char(0x80 | ((v >> 15) & 0x7f)));
        out.push_back(char(0x80 | ((v >> 8) & 0x7f)));
        out.push_back(char(v & 0xff));
    }
}

// An AMF3 string without its type marker (as a member name is written): inline, length << 1 | 1.
void appendAmf3Text(std::string &out, std::string_view text)
{
    appendU29(out, std::uint32_t(text.size()) << 1 | 1);
    out.append(text);
}

void appendAmf0Text(std::string &out, std::string_view text)
{
    out.push_back(char(text.size() >> 8));
    out.push_back(char(text.size() & 0xff));
    out.append(text);
}

void appendStringMember(std::string &out, std::string_view name, std::string_view value)
{
    appendAmf3Text(out, name);
    out.push_back('\x06');
    appendAmf3Text(out, value);
}

} // namespace

std::string createSiteCall(std::string_view session, std::string_view userId, std::string_view siteName, int country)
{
    std::string out("\x00\x03\x00\x00\x00\x01", 6); // AMF0 envelope version 3, no headers, one message
    appendAmf0Text(out, "sites.createSite");
    appendAmf0Text(out, "/1");
    out.append("\xff\xff\xff\xff", 4); // body length left open
    out.append("\x0a\x00\x00\x00\x01", 5); // strict array of one argument
    out.append("\x11\x0a\x0b\x01", 4); // switch to AMF3: a dynamic anonymous object
    appendStringMember(out, "sessionId", session);
    appendStringMember(out, "userId", userId);
    appendStringMember(out, "site", siteName);
    appendAmf3Text(out, "country");
    out.push_back('\x04');
    appendU29(out, std::uint32_t(country));
    out.push_back('\x01'); // end of the dynamic members
    return out;
}

bool gatewayAccepted(std::string_view body)
{
    using namespace std::string_view_literals;
    return body.find("\x06\x0bVALID"sv) != std::string_view::npos || body.find("\x02\x00\x05VALID"sv) != std::string_view::npos;
}

} // namespace bench

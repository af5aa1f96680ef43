/*
 * Interprets pieces of request text for the handlers and prepares request targets for logging with
 * session ids and access tokens blanked out. Each function works on its arguments alone and keeps
 * no state between calls. Parsing walks string_view slices of the caller's text. The same
 * percent-decoding serves both the query split and the search for secrets, so the log check reads
 * a parameter as a handler would, and then decodes further.
 */
#include "HttpText.h"

#include <cctype>
#include <optional>

namespace tarvelo::server {

namespace {

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The casts matter: tolower is undefined for a negative char, which bytes above 0x7f are
        // where char is signed.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// The quality of one Accept-Encoding member ("gzip;q=0.5"): 1 unless given; 0 for
// "q=0", "q=0.0", "q=0.000".
double quality(std::string_view params)
{
    while (!params.empty()) {
        const auto semi = params.find(';');
        const std::string_view param = trim(params.substr(0, semi));
        params = semi == std::string_view::npos ? std::string_view() : params.substr(semi + 1);
        if (param.size() >= 2 && (param[0] == 'q' || param[0] == 'Q') && param[1] == '=') {
            const std::string_view value = param.substr(2);
            bool nonZero = false;
            // Only whether some digit is non-zero counts: "0.001" gives 1.0, while "0.000" and an
            // empty value give 0.0. The actual weight is never computed.
            for (char c : value) {
                if (c >= '1' && c <= '9')
                    nonZero = true;
            }
            return nonZero ? 1.0 : 0.0;
        }
    }
    return 1.0;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// True when the text, however encoded (up to three times over), spaced or cased, spells
// "sessionid" or "accesstoken" somewhere.
bool mentionsSessionId(std::string_view text)
{
    std::string current(text);
    // Round 0 looks at the text as it came and each later round at one more decoding:
    // "%252573essionid" becomes "%2573essionid", "%73essionid" and then "sessionid", found in the
    // fourth round. Dropping all but letters and digits makes "session_id" match too.
    for (int round = 0; round < 4; ++round) {
        std::string letters;
        for (char c : current) {
            const auto u = static_cast<unsigned char>(c);
            if (std::isalnum(u))
                letters.push_back(char(std::tolower(u)));
        }
        if (letters.find("sessionid") != std::string::npos || letters.find("accesstoken") != std::string::npos)
            return true;
        std::string next = HttpText::decoded(current);
        if (next == current)
            break;
        current = std::move(next);
    }
    return false;
}

void appendPrintable(std::string &out, std::string_view s)
{
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        // A space becomes '?' as well, so a target stays one unbroken word in its log line.
        out.push_back(u < 0x21 || u > 0x7e ? '?' : c);
    }
}

} // namespace

bool HttpText::acceptsGzip(std::string_view acceptEncoding)
{
    // Kept apart until the whole list is read, because an explicit gzip entry outranks "*"
    // wherever it stands: "gzip;q=0, *" is refused and "*;q=0, gzip" accepted. An empty value sets
    // neither and is refused.
    std::optional<double> gzip;
    std::optional<double> any;
    while (!acceptEncoding.empty()) {
        const auto comma = acceptEncoding.find(',');
        const std::string_view member = acceptEncoding.substr(0, comma);
        acceptEncoding = comma == std::string_view::npos ? std::string_view() : acceptEncoding.substr(comma + 1);
        const auto semi = member.find(';');
        const std::string_view coding = trim(member.substr(0, semi));
        const std::string_view params = semi == std::string_view::npos ? std::string_view() : member.substr(semi + 1);
        if (equalsIgnoringCase(coding, "gzip") || equalsIgnoringCase(coding, "x-gzip"))
            gzip = quality(params);
        else if (coding == "*")
            any = quality(params);
    }
    if (gzip)
        return *gzip > 0;
    return any && *any > 0;
}

bool HttpText::noneMatchHits(std::string_view ifNoneMatch, std::string_view entityTag)
{
    const auto opaque = [](std::string_view tag) {
        tag = trim(tag);
        if (tag.size() >= 2 && tag[0] == 'W' && tag[1] == '/')
            tag.remove_prefix(2);
        return tag;
    };
    const std::string_view wanted = opaque(entityTag);
    // Even an empty quoted tag has two characters. Anything shorter means there is no tag to
    // compare, so not even "*" hits, and empty list members can never match below.
    if (wanted.size() < 2)
        return false;
    if (trim(ifNoneMatch) == "*")
        return true;
    // Tags are quoted strings that cannot hold a quote, so a comma outside quotes splits them.
    std::size_t start = 0;
    bool quoted = false;
    for (std::size_t i = 0; i <= ifNoneMatch.size(); ++i) {
        if (i < ifNoneMatch.size() && ifNoneMatch[i] == '"')
            quoted = !quoted;
        // The index runs one past the end so that the last member, which no comma follows, is
        // compared too.
        if (i == ifNoneMatch.size() || (ifNoneMatch[i] == ',' && !quoted)) {
            if (opaque(ifNoneMatch.substr(start, i - start)) == wanted)
                return true;
            start = i + 1;
        }
    }
    return false;
}

bool HttpText::isFieldValue(std::string_view value)
{
    for (char c : value) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass; only control characters other than tab are refused.
        if ((u < 0x20 && u != '\t') || u == 0x7f)
            return false;
    }
    return true;
}

bool HttpText::isFieldName(std::string_view name)
{
    if (name.empty())
        return false;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && std::string_view("!#$%&'*+-.^_`|~").find(c) == std::string_view::npos)
            return false;
    }
    return true;
}

bool HttpText::holdsLineBreakOrNul(std::string_view text)
{
    // The explicit length 3 keeps the NUL in the set; built from the bare literal, the view would
    // stop before it.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::string HttpText::decoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape needs two hex digits after the '%'. A malformed or cut-off one, such as "%zz"
        // or a final "%4", is kept as it stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i] == '+' ? ' ' : text[i]);
    }
    return out;
}

void HttpText::splitTarget(std::string_view target, std::string &path,
                           std::vector<std::pair<std::string, std::string>> &query)
{
    const auto question = target.find('?');
    path = std::string(target.substr(0, question));
    query.clear();
    if (question == std::string_view::npos)
        return;
    // Splitting comes before decoding, so an encoded "%26" or "%3D" stays inside its name or
    // value. Only the first '=' separates: "a=b=c" gives "a" and "b=c". The path above is copied
    // without decoding.
    std::string_view rest = target.substr(question + 1);
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        const std::string_view param = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        if (param.empty())
            continue;
        const auto eq = param.find('=');
        query.emplace_back(decoded(param.substr(0, eq)),
                           eq == std::string_view::npos ? std::string() : decoded(param.substr(eq + 1)));
    }
}

std::string HttpText::redactedTarget(std::string_view target)
{
    std::string out;
    const auto question = target.find('?');
    const std::string_view path = target.substr(0, question);
    const auto semicolon = path.find(';');
    // Everything from the first ';' to the end of the path goes: "/a;jsessionid=1/b" is logged as
    // "/a;REDACTED".
    if (semicolon != std::string_view::npos && mentionsSessionId(path.substr(semicolon))) {
        appendPrintable(out, path.substr(0, semicolon));
        out.append(";REDACTED");
    } else {
        appendPrintable(out, path);
    }
    if (question == std::string_view::npos)
        return out;
    out.push_back('?');
    std::string_view query = target.substr(question + 1);
    bool first = true;
    // Leaves only after a parameter with no '&' behind it, so empty parameters and a trailing '&'
    // still show in the log.
    while (true) {
        const auto amp = query.find('&');
        const std::string_view param = query.substr(0, amp);
        if (!first)
            out.push_back('&');
        first = false;
        const auto eq = param.find('=');
        const std::string_view name = param.substr(0, eq);
        // The whole parameter is tested first, since a secret may hide in the value: "sessionId=5"
        // becomes "sessionId=REDACTED", but "a=sessionId%3D5" becomes plain "REDACTED", as its
        // name does not explain the match.
        if (!mentionsSessionId(param)) {
            appendPrintable(out, param);
        } else if (eq != std::string_view::npos && mentionsSessionId(name)) {
            appendPrintable(out, name);
            out.append("=REDACTED");
        } else {
            out.append("REDACTED");
        }
        if (amp == std::string_view::npos)
            break;
        query = query.substr(amp + 1);
    }
    return out;
}

} // namespace tarvelo::server

#include "SocialSandbox.h"

#include "HttpRouter.h"
#include "HttpText.h"
#include "JsonText.h"
#include "SessionToken.h"

#include <algorithm>
#include <cctype>
#include <ctime>

namespace tarvelo::server {

namespace {

std::string htmlEscaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string percentEncoded(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string param(const SocialSandbox::Request &request, const std::string &name)
{
    const auto it = request.params.find(name);
    return it == request.params.end() ? std::string() : it->second;
}

bool allDigits(std::string_view text)
{
    return !text.empty() && text.size() <= 32 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string isoTime(std::chrono::system_clock::time_point time)
{
    const std::time_t t = std::chrono::system_clock::to_time_t(time);
    std::tm tm {};
    gmtime_r(&t, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S+0000", &tm);
    return buffer;
}

const char *kindName(SocialSandbox::TokenKind kind) { return kind == SocialSandbox::TokenKind::User ? "user" : "page"; }

SocialSandbox::Response html(int status, std::string_view title, std::string_view content)
{
    SocialSandbox::Response res;
    res.status = status;
    res.headers.emplace_back("Cache-Control", "no-store");
    res.body = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width\">"
               "<title>" + htmlEscaped(title) + "</title><style>"
               "body{font-family:sans-serif;margin:0;background:#f0f2f5;color:#1c1e21}"
               "header{background:#1877f2;color:#fff;padding:12px 16px;font-weight:bold;font-size:20px}"
               "main{padding:16px;max-width:640px;margin:auto}"
               ".card{background:#fff;border-radius:8px;padding:16px;box-shadow:0 1px 2px rgba(0,0,0,.2)}"
               "button{font-size:17px;padding:10px 18px;border-radius:6px;border:0;margin:8px 8px 0 0}"
               "#allow{background:#1877f2;color:#fff}#cancel{background:#e4e6eb}"
               "table{border-collapse:collapse;width:100%}td,th{text-align:left;padding:6px;border-bottom:1px solid #ddd;vertical-align:top}"
               "</style></head><body><header>Social sandbox</header><main>"
        + std::string(content) + "</main></body></html>\n";
    return res;
}

// The Graph API's error answer; a subcode of 0 is left out.
SocialSandbox::Response graphError(int status, std::string_view message, int code, int subcode = 0)
{
    SocialSandbox::Response res;
    res.status = status;
    res.contentType = "application/json; charset=UTF-8";
    res.headers.emplace_back("Cache-Control", "no-store");
    res.headers.emplace_back("WWW-Authenticate", "OAuth \"Facebook Platform\" \"invalid_token\"");
    std::string &b = res.body;
    b = "{\"error\":{";
    JsonText::appendKey(b, "message");
    JsonText::appendString(b, message);
    b += ",\"type\":\"OAuthException\",\"code\":" + std::to_string(code);
    if (subcode != 0)
        b += ",\"error_subcode\":" + std::to_string(subcode);
    b += ",\"fbtrace_id\":\"A" + SessionToken::generate().substr(0, 22) + "\"}}";
    return res;
}

// The subcodes of the real service's code 190 (an invalid token), by how the token ended.
constexpr int kExpired = 463;
constexpr int kRevoked = 460;
constexpr int kLoggedOut = 467;

// The time as the real service writes it in an expiry message, in UTC.
std::string expiryTime(std::chrono::system_clock::time_point time)
{
    const std::time_t t = std::chrono::system_clock::to_time_t(time);
    std::tm tm {};
    gmtime_r(&t, &tm);
    char buffer[64];
    std::strftime(buffer, sizeof buffer, "%A, %d-%b-%y %H:%M:%S UTC", &tm);
    return buffer;
}

std::string endedMessage(int subcode, std::chrono::system_clock::time_point ended)
{
    switch (subcode) {
    case kExpired:
        return "Error validating access token: Session has expired on " + expiryTime(ended) + ". The current time is "
            + expiryTime(std::chrono::system_clock::now()) + ".";
    case kRevoked:
        return "Error validating access token: The session has been invalidated because the user changed their "
               "password or Facebook has changed the session for security reasons.";
    default:
        return "Error validating access token: The session is invalid because the user logged out.";
    }
}

SocialSandbox::Response graphAnswer(std::string body)
{
    SocialSandbox::Response res;
    res.contentType = "application/json; charset=UTF-8";
    res.headers.emplace_back("Cache-Control", "no-store");
    res.body = std::move(body);
    return res;
}

} // namespace

bool SocialSandbox::acceptableRedirect(std::string_view address)
{
    if (address == "https://www.facebook.com/connect/login_success.html")
        return true;
    std::string_view rest;
    if (address.substr(0, 7) == "http://")
        rest = address.substr(7);
    else if (address.substr(0, 8) == "https://")
        rest = address.substr(8);
    else
        return false;
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.find('@') != std::string_view::npos)
        return false;
    std::string_view host;
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string_view::npos)
            return false;
        host = authority.substr(0, close + 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && after.front() != ':')
            return false;
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

void SocialSandbox::serveOn(HttpRouter &router)
{
    router.prefix(std::string(kPrefix), [this](const HttpRequest &req, HttpResponse &res) {
        Request request;
        request.method = req.method;
        request.path = req.path;
        for (const auto &[name, value] : req.query)
            request.params.emplace(name, value);
        // A form body's parameters follow the query's.
        if (req.method == "POST" && req.header("Content-Type").substr(0, 33) == "application/x-www-form-urlencoded") {
            std::string ignoredPath;
            std::vector<std::pair<std::string, std::string>> form;
            HttpText::splitTarget("?" + req.body, ignoredPath, form);
            for (auto &[name, value] : form)
                request.params.emplace(std::move(name), std::move(value));
        }
        request.authorization = std::string(req.header("Authorization"));
        Response response = handle(request);
        res.status = response.status;
        for (auto &[name, value] : response.headers)
            res.setHeader(std::move(name), std::move(value));
        res.setContent(std::move(response.body), std::move(response.contentType));
    });
}

SocialSandbox::Response SocialSandbox::handle(const Request &request)
{
    std::string_view path = request.path;
    path.remove_prefix(std::min(path.size(), kPrefix.size()));
    const bool get = request.method == "GET" || request.method == "HEAD";

    // No parameter has any use for a line break or a NUL, and one that reaches a header
    // (a redirect address in Location) would write headers of the sender's choosing.
    const bool lineBreakOrNul = std::any_of(request.params.begin(), request.params.end(), [](const auto &param) {
        return HttpText::holdsLineBreakOrNul(param.first) || HttpText::holdsLineBreakOrNul(param.second);
    });
    if (path.substr(0, 7) == "/graph/") {
        if (lineBreakOrNul)
            return graphError(400, "(#100) A parameter holds a line break or a NUL character", 100);
        return graph(request, path.substr(7));
    }
    if (lineBreakOrNul)
        return html(400, "Error", "<div class=\"card\">A parameter holds a line break or a NUL character.</div>");
    if ((path.empty() || path == "/") && get)
        return postsPage();
    if (path == "/posts" && get)
        return postsJson();
    if (path == "/tokens/expire" && request.method == "POST")
        return endTokens(request);
    if (path == "/dialog/oauth" && get)
        return dialog(request);
    if (path == "/dialog/oauth/decide" && request.method == "POST")
        return decide(request);
    if (path == "/connect/login_success.html" && get)
        return html(200, "Success", "<div class=\"card\"><p><b>Success</b></p>"
                                    "<p>Please treat the address of this page as you would your password.</p></div>");
    return html(404, "Not found", "<div class=\"card\">This page isn't available.</div>");
}

SocialSandbox::Response SocialSandbox::dialog(const Request &request) const
{
    const std::string appId = param(request, "client_id");
    const std::string redirect = param(request, "redirect_uri");
    const std::string state = param(request, "state");
    const std::string scope = param(request, "scope");
    const std::string responseType = param(request, "response_type");
    if (!allDigits(appId))
        return html(400, "Error", "<div class=\"card\">Invalid App ID: the app id must be a number.</div>");
    if (!acceptableRedirect(redirect))
        return html(400, "Error", "<div class=\"card\">URL blocked: this redirect failed because the redirect "
                                  "address is not an address this sandbox sends tokens to.</div>");
    if (responseType != "token")
        return html(400, "Error", "<div class=\"card\">This sandbox answers response_type=token only.</div>");

    std::string permissions;
    std::string_view rest = scope;
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        const std::string_view one = rest.substr(0, comma);
        if (!one.empty())
            permissions += "<li>" + htmlEscaped(one) + "</li>";
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    const auto hidden = [](const char *name, const std::string &value) {
        return std::string("<input type=\"hidden\" name=\"") + name + "\" value=\"" + htmlEscaped(value) + "\">";
    };
    std::string content = "<div class=\"card\"><h2 id=\"app\">" + std::string(kAppName) + "</h2>"
        "<p>App " + htmlEscaped(appId) + " is requesting access to:</p><ul id=\"permissions\">" + permissions + "</ul>"
        "<form method=\"post\" action=\"/social/dialog/oauth/decide\">"
        + hidden("client_id", appId) + hidden("redirect_uri", redirect) + hidden("state", state)
        + "<button id=\"allow\" name=\"choice\" value=\"allow\" type=\"submit\">Allow</button>"
          "<button id=\"cancel\" name=\"choice\" value=\"cancel\" type=\"submit\">Cancel</button></form></div>";
    return html(200, "Log in with Facebook", content);
}

SocialSandbox::Response SocialSandbox::decide(const Request &request)
{
    const std::string redirect = param(request, "redirect_uri");
    const std::string state = param(request, "state");
    if (!acceptableRedirect(redirect) || !allDigits(param(request, "client_id")))
        return html(400, "Error", "<div class=\"card\">The login request is not valid.</div>");
    std::string location = redirect.substr(0, redirect.find('#'));
    const char joiner = location.find('?') == std::string::npos ? '?' : '&';
    if (param(request, "choice") == "allow") {
        std::string token;
        {
            std::lock_guard lock(m_mutex);
            token = newToken(TokenKind::User, {});
        }
        location += "#access_token=" + percentEncoded(token) + "&data_access_expiration_time=1798070400"
                    "&expires_in=5183944&state=" + percentEncoded(state);
    } else {
        location += joiner;
        location += "error=access_denied&error_code=200&error_description=Permissions+error"
                    "&error_reason=user_denied&state=" + percentEncoded(state) + "#_=_";
    }
    Response res = html(302, "Redirecting", "<div class=\"card\">Redirecting…</div>");
    res.headers.emplace_back("Location", location);
    return res;
}

SocialSandbox::Response SocialSandbox::graph(const Request &request, std::string_view graphPath)
{
    // An optional version segment, as in /v23.0/me/feed.
    if (graphPath.size() > 1 && graphPath.front() == 'v') {
        const auto slash = graphPath.find('/');
        const std::string_view version = graphPath.substr(1, slash == std::string_view::npos ? graphPath.npos : slash - 1);
        const bool isVersion = !version.empty()
            && std::all_of(version.begin(), version.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
        if (isVersion)
            graphPath = slash == std::string_view::npos ? std::string_view() : graphPath.substr(slash + 1);
    }
    std::string_view node = graphPath.substr(0, graphPath.find('/'));
    const std::string_view edge = node.size() < graphPath.size() ? graphPath.substr(node.size() + 1) : std::string_view();
    const bool post = request.method == "POST";
    const bool get = request.method == "GET";

    // The call's own token parameter, else the Authorization header's bearer token.
    std::string token = param(request, "access_token");
    if (token.empty() && request.authorization.size() > 7) {
        std::string scheme = request.authorization.substr(0, 7);
        std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (scheme == "bearer " || scheme == "oauth ")
            token = request.authorization.substr(scheme == "bearer " ? 7 : 6);
    }

    const bool feedPost = post && edge == "feed";
    const bool pageToken = get && edge.empty() && allDigits(node) && param(request, "fields") == "access_token";
    if (!feedPost && !pageToken)
        return graphError(400, "Unknown path components: /" + std::string(graphPath), 2500);
    if (node != "me" && !allDigits(node))
        return graphError(404, "(#803) Some of the aliases you requested do not exist: " + std::string(node), 803);
    if (token.empty())
        return graphError(400, "An active access token must be used to query information about the current user.", 2500);

    std::lock_guard lock(m_mutex);
    const auto known = m_tokens.find(token);
    if (known == m_tokens.end())
        return graphError(400, "Invalid OAuth access token - Cannot parse access token", 190);
    const Token &held = known->second;
    if (held.endedAs != 0)
        return graphError(400, endedMessage(held.endedAs, held.ended), 190, held.endedAs);

    if (pageToken) {
        if (held.kind != TokenKind::User)
            return graphError(403, "(#200) A user access token is required to ask for a Page access token", 200);
        const std::string page(node);
        std::string body = "{\"access_token\":";
        JsonText::appendString(body, newToken(TokenKind::Page, page));
        body += ",\"id\":";
        JsonText::appendString(body, page);
        body += '}';
        return graphAnswer(std::move(body));
    }

    // A feed post: the user's own feed takes a user token; a page's feed takes that page's
    // token or a user's.
    if (node == "me" && held.kind != TokenKind::User)
        return graphError(403, "(#200) Posting to the user's feed requires a user access token", 200);
    if (node != "me" && held.kind == TokenKind::Page && held.page != node)
        return graphError(403, "(#200) The Page access token belongs to another Page", 200);
    const std::string message = param(request, "message");
    if (message.empty())
        return graphError(400, "(#100) Missing message or attachment", 100);

    Post p;
    p.feed = std::string(node);
    p.id = (node == "me" ? std::string("100004827361529") : p.feed) + '_' + std::to_string(m_nextPost++);
    p.message = message;
    p.time = std::chrono::system_clock::now();
    p.authorisedBy = held.kind;
    std::string body = "{\"id\":";
    JsonText::appendString(body, p.id);
    body += '}';
    m_posts.push_back(std::move(p));
    return graphAnswer(std::move(body));
}

std::string SocialSandbox::newToken(TokenKind kind, std::string page)
{
    // The caller holds m_mutex.
    std::string token = std::string(kind == TokenKind::User ? "EAAU" : "EAAP") + SessionToken::generate()
        + SessionToken::generate();
    m_tokens.emplace(token, Token{kind, std::move(page)});
    return token;
}

std::vector<SocialSandbox::Post> SocialSandbox::posts() const
{
    std::lock_guard lock(m_mutex);
    return m_posts;
}

SocialSandbox::Response SocialSandbox::postsPage() const
{
    const std::vector<Post> all = posts();
    std::string rows;
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        rows += "<tr><td>" + htmlEscaped(it->feed == "me" ? "the user's feed" : "page " + it->feed) + "</td><td>"
            + htmlEscaped(it->message) + "</td><td>" + isoTime(it->time) + "</td><td>" + kindName(it->authorisedBy)
            + " token</td></tr>";
    }
    std::string content = "<div class=\"card\"><h2>Posts</h2>";
    if (all.empty())
        content += "<p id=\"empty\">Nothing has been posted yet.</p>";
    else
        content += "<table id=\"posts\"><tr><th>Feed</th><th>Message</th><th>Time</th><th>Authorised by</th></tr>" + rows + "</table>";
    content += "<p><a href=\"/social/posts\">As JSON</a></p></div>";
    content += "<div class=\"card\"><h2>Tokens</h2><p>End every token issued so far: the app's next post is "
               "refused as the real service refuses it, and a new login gives a token that works.</p>"
               "<form method=\"post\" action=\"/social/tokens/expire\">"
               "<button id=\"expire\" name=\"reason\" value=\"expired\" type=\"submit\">Expire them</button>"
               "<button id=\"revoke\" name=\"reason\" value=\"revoked\" type=\"submit\">Revoke them</button>"
               "<button id=\"logout\" name=\"reason\" value=\"loggedOut\" type=\"submit\">Log every user out</button>"
               "</form></div>";
    return html(200, "Social sandbox posts", content);
}

SocialSandbox::Response SocialSandbox::endTokens(const Request &request)
{
    const std::string reason = param(request, "reason");
    const int subcode = reason.empty() || reason == "expired" ? kExpired
        : reason == "revoked"                                 ? kRevoked
        : reason == "loggedOut"                               ? kLoggedOut
                                                              : 0;
    if (subcode == 0)
        return html(400, "Error", "<div class=\"card\">The reason must be expired, revoked or loggedOut.</div>");
    std::size_t ended = 0;
    {
        std::lock_guard lock(m_mutex);
        const auto now = std::chrono::system_clock::now();
        for (auto &[value, token] : m_tokens) {
            if (token.endedAs != 0)
                continue;
            token.endedAs = subcode;
            token.ended = now;
            ++ended;
        }
    }
    // Back to the page, so that reloading it does not end the tokens issued since.
    Response res = html(303, "Tokens ended", "<div class=\"card\"><p id=\"ended\">" + std::to_string(ended)
                                                 + " tokens ended.</p><p><a href=\"/social/\">Back</a></p></div>");
    res.headers.emplace_back("Location", "/social/");
    return res;
}

SocialSandbox::Response SocialSandbox::postsJson() const
{
    std::string body = "[";
    for (const Post &p : posts()) {
        if (body.size() > 1)
            body += ',';
        body += '{';
        JsonText::appendKey(body, "id");
        JsonText::appendString(body, p.id);
        body += ',';
        JsonText::appendKey(body, "feed");
        JsonText::appendString(body, p.feed);
        body += ',';
        JsonText::appendKey(body, "message");
        JsonText::appendString(body, p.message);
        body += ',';
        JsonText::appendKey(body, "time");
        JsonText::appendString(body, isoTime(p.time));
        body += ',';
        JsonText::appendKey(body, "token");
        JsonText::appendString(body, kindName(p.authorisedBy));
        body += '}';
    }
    body += ']';
    return graphAnswer(std::move(body));
}

} // namespace tarvelo::server

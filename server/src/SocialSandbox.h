#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvelo::server {

class HttpRouter;

// A stand-in for the social network the app publishes to, so the whole flow runs without the
// internet: its OAuth login dialog (/social/dialog/oauth), the Graph API calls the app makes
// (/social/graph/[vNN.N/]me/feed, {page}?fields=access_token, {page}/feed) with the real
// service's answer and error shapes, and a page (/social/) and JSON list (/social/posts) of
// every post made. The page can end every token issued so far (expired, revoked, logged out:
// POST /social/tokens/expire), so the app's answer to a refused token can be seen. Its tokens
// and posts live in memory for the life of the process.
// serveOn() hands it every request under /social/.
class SocialSandbox
{
public:
    static constexpr std::string_view kPrefix = "/social";
    static constexpr std::string_view kAppName = "Tarvelo";

    struct Request {
        std::string method;
        std::string path; // the request's path, starting with /social
        // Query and form parameters, decoded, the body's after the query's.
        std::multimap<std::string, std::string> params;
        std::string authorization; // the Authorization header, if any
    };
    struct Response {
        int status = 200;
        std::string contentType = "text/html; charset=utf-8";
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
    };

    enum class TokenKind { User, Page };
    struct Post {
        std::string id;
        std::string feed; // "me" or the page's id
        std::string message;
        std::chrono::system_clock::time_point time;
        TokenKind authorisedBy;
    };

    // Routes every request under /social/ to handle(); the sandbox must outlive the router.
    void serveOn(HttpRouter &router);

    // Safe to call from the service's worker threads.
    [[nodiscard]] Response handle(const Request &request);
    [[nodiscard]] std::vector<Post> posts() const;

    // Whether a redirect address may receive tokens: one on this machine, or the real
    // service's own success page (which only shows a page).
    [[nodiscard]] static bool acceptableRedirect(std::string_view address);

private:
    Response dialog(const Request &request) const;
    Response decide(const Request &request);
    Response graph(const Request &request, std::string_view graphPath);
    Response postsPage() const;
    Response postsJson() const;
    Response endTokens(const Request &request);

    // A new token of this kind; the caller holds m_mutex.
    std::string newToken(TokenKind kind, std::string page);

    struct Token {
        TokenKind kind;
        std::string page; // the page a page token belongs to
        // Once ended: the error subcode it is refused with from then on (0: valid), and when.
        int endedAs = 0;
        std::chrono::system_clock::time_point ended {};
    };
    mutable std::mutex m_mutex;
    std::map<std::string, Token> m_tokens;
    std::vector<Post> m_posts;
    unsigned long long m_nextPost = 1;
};

} // namespace tarvelo::server

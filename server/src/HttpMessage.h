#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvelo::server {

// One HTTP request as the handlers see it, whatever library read it off the socket.
struct HttpRequest
{
    std::string method;
    std::string target; // as sent: path and query, still percent-encoded
    std::string path;   // the target before '?'
    std::vector<std::pair<std::string, std::string>> query; // decoded, in order
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The first query value of that name, or nullptr.
    [[nodiscard]] const std::string *queryValue(std::string_view name) const;
    // The first header of that name (names compare without case), or empty.
    [[nodiscard]] std::string_view header(std::string_view name) const;
};

// The answer a handler fills in; the HTTP layer adds the framing (length, keep-alive).
struct HttpResponse
{
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string contentType;
    // Shared so a large cached answer is sent without a copy while a newer one replaces it.
    std::shared_ptr<const std::string> body;
    // Or a body of many pieces in runs, sent one after the other as they lie (never
    // joined); the pointer keeps them alive. Content-Length is their sum.
    using PieceRuns = std::vector<std::span<const std::string_view>>;
    std::shared_ptr<const PieceRuns> pieces;

    void setHeader(std::string name, std::string value);
    void setContent(std::string content, std::string type);
    void setSharedContent(std::shared_ptr<const std::string> content, std::string type);
    // `size` is the sum of the pieces' sizes (the owner of the pieces knows it).
    void setSharedPieces(std::shared_ptr<const PieceRuns> content, std::size_t size, std::string type);
    // {"error":"message"} with Cache-Control: no-store.
    void setJsonError(int status, std::string_view message);
    [[nodiscard]] std::size_t bodySize() const { return body ? body->size() : piecesSize; }

    std::size_t piecesSize = 0;
    // Set by the router: the index of the route that answered, -1 for none (404, 405).
    int route = -1;
};

} // namespace tarvelo::server

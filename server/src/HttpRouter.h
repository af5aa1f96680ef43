#pragma once

#include "HttpMessage.h"

#include <functional>
#include <string>
#include <vector>

namespace tarvelo::server {

// Finds the handler of a request by method and path. Handlers are plain functions of a
// request and a response, so they know nothing of the HTTP library underneath; a new
// feature adds its routes here (an exact path, or every path under a prefix such as
// "/social/") without touching connection handling.
class HttpRouter
{
public:
    using Handler = std::function<void(const HttpRequest &, HttpResponse &)>;

    void get(std::string path, Handler handler);
    void post(std::string path, Handler handler);
    // Every method and every path that starts with `prefix`; the handler sorts them out.
    void prefix(std::string prefix, Handler handler);

    // The handler's answer; 404 for an unknown path, 405 for a known path with another
    // method, 503 when the store cannot be reached, 500 when the handler throws anything
    // else (the reason goes to stderr, not to the client). A store that cannot be reached is
    // counted as an outage (StoreOutage) rather than logged request by request.
    // The answer's `route` is the index of the route that gave it (-1 for 404 and 405).
    [[nodiscard]] HttpResponse dispatch(const HttpRequest &request) const;

    // The routes by index, as metrics name them: the path, a prefix with "*" after it.
    [[nodiscard]] std::size_t routeCount() const { return m_routes.size(); }
    [[nodiscard]] std::string routeLabel(std::size_t index) const;

private:
    struct Route
    {
        std::string method; // empty: any
        std::string path;
        bool isPrefix = false;
        Handler handler;
    };
    std::vector<Route> m_routes;
};

} // namespace tarvelo::server

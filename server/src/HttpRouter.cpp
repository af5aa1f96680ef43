#include "HttpRouter.h"

#include "ServerLog.h"
#include "StoreOutage.h"
#include "StoreUnavailable.h"

#include <exception>

namespace tarvelo::server {

void HttpRouter::get(std::string path, Handler handler)
{
    m_routes.push_back({ "GET", std::move(path), false, std::move(handler) });
}

void HttpRouter::post(std::string path, Handler handler)
{
    m_routes.push_back({ "POST", std::move(path), false, std::move(handler) });
}

void HttpRouter::prefix(std::string prefix, Handler handler)
{
    m_routes.push_back({ {}, std::move(prefix), true, std::move(handler) });
}

std::string HttpRouter::routeLabel(std::size_t index) const
{
    const Route &route = m_routes.at(index);
    return route.isPrefix ? route.path + "*" : route.path;
}

HttpResponse HttpRouter::dispatch(const HttpRequest &request) const
{
    HttpResponse response;
    bool pathKnown = false;
    for (std::size_t index = 0; index < m_routes.size(); ++index) {
        const Route &route = m_routes[index];
        const bool pathMatches = route.isPrefix ? request.path.starts_with(route.path) : request.path == route.path;
        if (!pathMatches)
            continue;
        pathKnown = true;
        if (!route.method.empty() && route.method != request.method)
            continue;
        try {
            route.handler(request, response);
        } catch (const StoreUnavailable &e) {
            StoreOutage::requestFailed(e.what());
            response = {};
            response.setJsonError(503, "database unavailable");
            // Temporary: the store reconnects by itself on a later request.
            response.setHeader("Retry-After", "5");
        } catch (const std::exception &e) {
            ServerLog::line("request failed: %s", e.what());
            response = {};
            response.setJsonError(500, "internal server error");
        } catch (...) {
            response = {};
            response.setJsonError(500, "internal server error");
        }
        response.route = int(index);
        return response;
    }
    response.setJsonError(pathKnown ? 405 : 404, pathKnown ? "method not allowed" : "not found");
    return response;
}

} // namespace tarvelo::server

#pragma once

namespace tarvelo::server {

class BirdingStore;
class CountriesCache;
class HttpRouter;
class RemotingGateway;

// The app's two entry points: GET /countries (the whole country tree as JSON, or what
// changed since a version the client names) and POST /gateway.php (AMF remoting calls).
class BirdingRoutes
{
public:
    static void add(HttpRouter &router, BirdingStore &store, CountriesCache &countries, RemotingGateway &gateway);
};

} // namespace tarvelo::server

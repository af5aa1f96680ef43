#include "BirdingRoutes.h"

#include "BirdingStore.h"
#include "ChangesSinceJson.h"
#include "CountriesCache.h"
#include "Gzip.h"
#include "HttpRouter.h"
#include "HttpText.h"
#include "RemotingGateway.h"

#include <algorithm>

namespace tarvelo::server {

namespace {

// A user id is decimal digits; anything else cannot name an account.
bool plausibleUserId(const std::string &id)
{
    return !id.empty() && id.size() <= 20 && std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

void BirdingRoutes::add(HttpRouter &router, BirdingStore &store, CountriesCache &countries, RemotingGateway &gateway)
{
    router.get("/countries", [&store, &countries](const HttpRequest &req, HttpResponse &res) {
        const std::string *id = req.queryValue("id");
        const std::string *sessionId = req.queryValue("sessionId");
        if (!id || !sessionId)
            return res.setJsonError(400, "missing id or sessionId");
        if (!plausibleUserId(*id) || sessionId->size() > FieldLimits::kIdentifier)
            return res.setJsonError(403, "unknown account or session");
        // The session and the change stamp come in one read of the database, after the
        // request arrived, so the answer holds every change committed before it.
        const CountriesCache::Arrival arrival = countries.arrive();
        const BirdingStore::SessionAndStamp checked = store.sessionAndChangeStamp(*id, *sessionId);
        if (!checked.sessionValid)
            return res.setJsonError(403, "unknown account or session");

        // Each piece of the tree is serialised and compressed once per change; here the
        // pieces are only sent.
        std::shared_ptr<const CountriesAnswer> answer = countries.current(arrival, checked.stamp);
        const bool gzip = HttpText::acceptsGzip(req.header("Accept-Encoding"));
        const std::string &tag = gzip ? answer->gzipTag : answer->identityTag;
        res.setHeader("Vary", "Accept-Encoding");
        res.setHeader("Cache-Control", "private, no-cache");
        res.setHeader("ETag", tag);
        // A client that holds this very tree gets a few header bytes instead of the tree.
        const std::string *since = req.queryValue("since");
        if (HttpText::noneMatchHits(req.header("If-None-Match"), tag)
            || (since && (*since == answer->identityTag || *since == answer->gzipTag))) {
            res.status = 304;
            return;
        }
        if (gzip)
            res.setHeader("Content-Encoding", "gzip");
        // One that holds a version served lately gets what changed since, compressed here:
        // it is small. Any other gets the whole tree.
        if (since) {
            if (const auto version = countries.versionOf(*since); version && *version < answer->number) {
                std::string changes = ChangesSinceJson::build(*answer, *version, *since);
                res.setContent(gzip ? Gzip::compress(changes) : std::move(changes), "application/json");
                return;
            }
        }
        // The body shares the answer's lifetime, so an update meanwhile cannot free it.
        res.setSharedPieces(std::shared_ptr<const HttpResponse::PieceRuns>(answer, gzip ? &answer->gzip : &answer->identity),
                            gzip ? answer->gzipSize : answer->identitySize, "application/json");
    });

    router.post("/gateway.php", [&gateway](const HttpRequest &req, HttpResponse &res) {
        const auto *bytes = reinterpret_cast<const std::uint8_t *>(req.body.data());
        RemotingGateway::Reply reply = gateway.handle({ bytes, req.body.size() });
        res.status = reply.httpStatus;
        if (!reply.body.empty()) {
            res.setHeader("Cache-Control", "no-store");
            res.setContent(std::string(reply.body.begin(), reply.body.end()), "application/x-amf");
        }
    });
}

} // namespace tarvelo::server

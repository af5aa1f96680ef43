/*
 * Builds a country tree whose lower levels are read on demand. make() decodes the country heads
 * and gives countries a deferred call to readSites(), which decodes the site heads and in turn
 * gives sites a deferred call to readComments(). The calls share one Context with the store, the
 * fallbacks and the tree's address. When pieces can no longer be read the fallback is asked, and
 * without an answer from it the list is empty, never null.
 */
#include "model/proxy/StoredTree.h"

#include "services/tarvelo/JsonFilter.h"
#include "valueObjects/Comments.h"
#include "valueObjects/Countries.h"
#include "valueObjects/Sites.h"

#include "localstore/LocalSharedStore.h"

#include <QDebug>

namespace model::proxy {

using services::tarvelo::JsonFilter;
using namespace valueObjects;

namespace {

// Shared by the deferred calls of one tree. The store is held weakly, so a tree does not keep it
// open. `tree` is a plain pointer because the tree's own records hold the calls that hold this
// context: an owning one would form a cycle. It is only handed to the fallbacks.
struct Context
{
    std::weak_ptr<platform::LocalSharedStore> store;
    StoredTree::Fallback fallback;
    const CountriesList *tree = nullptr;
};

CommentsListPtr readComments(const std::shared_ptr<Context> &context, std::int64_t id, const Text &country,
                             const Text &site)
{
    const std::shared_ptr<platform::LocalSharedStore> store = context->store.lock();
    const std::optional<std::string> inner = store ? store->readSiteComments(id) : std::nullopt;
    if (inner) {
        // The piece is the inside of the array without its brackets, hence the two extra bytes; an
        // empty piece becomes [] and gives an empty list.
        std::string json;
        json.reserve(inner->size() + 2);
        json.push_back('[');
        json.append(*inner);
        json.push_back(']');
        auto decoded = JsonFilter::decodeList<Comments>(std::string_view(json));
        if (decoded.ok() && decoded.value)
            return decoded.value;
        // Pieces that are there but cannot be decoded do not go to the fallback; the site shows no
        // comments.
        qDebug("tarvelo: a stored site's comments cannot be decoded (%s)", qPrintable(decoded.error));
    } else if (context->fallback.comments) {
        if (CommentsListPtr now = context->fallback.comments(context->tree, country, site))
            return now;
    }
    return CommentsList::create();
}

SitesListPtr readSites(const std::shared_ptr<Context> &context, const std::vector<std::int64_t> &ids,
                       const Text &country)
{
    const std::shared_ptr<platform::LocalSharedStore> store = context->store.lock();
    const std::optional<std::vector<platform::SitePiece>> heads = store ? store->readSiteHeads(ids) : std::nullopt;
    // No heads means the store is gone or could not give them.
    if (!heads) {
        if (context->fallback.sites)
            if (SitesListPtr now = context->fallback.sites(context->tree, country))
                return now;
        return SitesList::create();
    }
    std::string json;
    json.push_back('[');
    for (const platform::SitePiece &head : *heads) {
        // Above 1 means a head already follows the bracket: {a} and {b} become [{a},{b}].
        if (json.size() > 1)
            json.push_back(',');
        json.append(head.head);
    }
    json.push_back(']');
    auto decoded = JsonFilter::decodeList<Sites>(std::string_view(json));
    // Heads and decoded sites are paired by position below, so a differing count would give a site
    // another one's comments.
    if (!decoded.ok() || !decoded.value || decoded.value->size() != heads->size()) {
        qDebug("tarvelo: a stored country's sites cannot be decoded (%s)", qPrintable(decoded.error));
        return SitesList::create();
    }
    for (std::size_t i = 0; i < heads->size(); ++i) {
        const SitesPtr &site = decoded.value->at(i);
        // A site without a comments position keeps what its head decoded to.
        if (!site || (*heads)[i].commentsAt == std::string::npos)
            continue;
        site->deferComments([context, id = (*heads)[i].id, country, index = site->index()] {
            return readComments(context, id, country, index);
        });
    }
    return decoded.value;
}

} // namespace

CountryTree StoredTree::make(const std::shared_ptr<platform::LocalSharedStore> &store, const platform::TreeIndex &index,
                             Fallback fallback)
{
    std::string json;
    json.push_back('[');
    for (const platform::TreeIndex::Country &country : index.countries) {
        if (json.size() > 1)
            json.push_back(',');
        json.append(country.head);
    }
    json.push_back(']');
    auto decoded = JsonFilter::decodeList<Countries>(std::string_view(json));
    // Unlike the deferred reads, this one answers null, so the caller can tell a failed tree from
    // an empty one.
    if (!decoded.ok() || !decoded.value || decoded.value->size() != index.countries.size())
        return nullptr;
    auto context = std::make_shared<Context>();
    context->store = store;
    context->fallback = std::move(fallback);
    context->tree = decoded.value.get();
    for (std::size_t i = 0; i < index.countries.size(); ++i) {
        const CountriesPtr &country = decoded.value->at(i);
        if (!country || index.countries[i].sitesAt == std::string::npos)
            continue;
        // The ids are copied, since `index` may be gone when the sites are first asked for.
        country->deferSites([context, ids = index.countries[i].sites, number = country->index()] {
            return readSites(context, ids, number);
        });
    }
    return decoded.value;
}

} // namespace model::proxy

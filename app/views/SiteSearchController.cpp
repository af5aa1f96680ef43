#include "views/SiteSearchController.h"

#include "model/proxy/CountriesProxy.h"
#include "model/proxy/CurrentProxy.h"
#include "model/proxy/TreeNotice.h"
#include "valueObjects/Countries.h"
#include "views/SiteScan.h"
#include "views/TreeLookup.h"

#include "localstore/LocalSharedStore.h"
#include "localstore/SiteSearch.h"

#include <unordered_map>

namespace views {

using model::proxy::CountriesProxy;
using model::proxy::CurrentProxy;

SiteSearchController::SiteSearchController(QObject *parent) : QObject(parent), m_model(this)
{
    // The positions of the rows shown belong to the tree they were found in.
    connect(&model::proxy::TreeNotice::instance(), &model::proxy::TreeNotice::treeReplaced, this, [this] {
        if (active())
            refresh();
    });
}

SiteSearchController::~SiteSearchController() = default;

void SiteSearchController::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
    refresh();
}

void SiteSearchController::refresh() { m_model.setRows(active() ? find() : std::vector<SiteSearchRow>()); }

std::vector<SiteSearchRow> SiteSearchController::find()
{
    const std::optional<platform::TreeIndex> index = CountriesProxy::StoredIndex();
    if (!index)
        return scan();
    // The index names the pieces of the tree held now; the file may also hold pieces of a tree
    // on its way or left by an interrupted run, which are no part of it.
    struct Position {
        int country;
        int site;
    };
    std::unordered_map<std::int64_t, Position> positions;
    for (std::size_t c = 0; c < index->countries.size(); ++c) {
        const std::vector<std::int64_t> &sites = index->countries[c].sites;
        for (std::size_t s = 0; s < sites.size(); ++s) {
            // A piece the file could not take (held in memory for the run) is in no index.
            if (sites[s] < 0)
                return scan();
            positions.emplace(sites[s], Position{static_cast<int>(c), static_cast<int>(s)});
        }
    }
    const QString file = CountriesProxy::SharedStore()->filePath();
    if (!m_search || file != m_searchedFile) {
        m_search = std::make_unique<platform::SiteSearch>(file);
        m_searchedFile = file;
    }
    const auto hits = m_search->find(m_text, MaxResults, [&](std::int64_t piece) { return positions.count(piece) > 0; });
    if (!hits)
        return scan();
    const valueObjects::CountryTree tree = CountriesProxy::Countries();
    std::vector<SiteSearchRow> rows;
    rows.reserve(hits->size());
    for (const platform::SiteSearch::Hit &hit : *hits) {
        const Position at = positions.at(hit.piece);
        const valueObjects::CountriesPtr country = TreeLookup::countryAt(tree, at.country);
        rows.push_back({hit.site, country ? country->country().toString() : QString(), at.country, at.site});
    }
    return rows;
}

std::vector<SiteSearchRow> SiteSearchController::scan()
{
    const valueObjects::CountryTree tree = CountriesProxy::Countries();
    std::vector<SiteSearchRow> rows;
    for (SiteScan::Hit &hit : m_scan.find(tree, m_text, MaxResults)) {
        const valueObjects::CountriesPtr country = TreeLookup::countryAt(tree, hit.country);
        rows.push_back({std::move(hit.name), country ? country->country().toString() : QString(), hit.country, hit.site});
    }
    return rows;
}

void SiteSearchController::chooseResult(int row)
{
    if (row < 0 || static_cast<std::size_t>(row) >= m_model.rows().size())
        return;
    const SiteSearchRow &chosen = m_model.rows()[static_cast<std::size_t>(row)];
    const valueObjects::SitesPtr site = TreeLookup::siteAt(CountriesProxy::Countries(), chosen.countryPosition, chosen.sitePosition);
    if (!site)
        return;
    // As a tap in the Sites list of that country: the screens above read these positions.
    CurrentProxy::setCountryIndex(chosen.countryPosition);
    CurrentProxy::setSiteIndex(chosen.sitePosition);
    emit siteChosen(QVariant::fromValue(site));
}

} // namespace views

#include "model/NearbySites.h"

#include "model/GreatCircle.h"
#include "valueObjects/Countries.h"
#include "valueObjects/Sites.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace model {

namespace {
struct Keyed {
    qint64 metres;
    QString name;
    qint64 number;
    NearbySite site;
};

// The site's number (its `index` text); one that is absent or not a number goes last.
qint64 numberOf(const valueObjects::SitesPtr &record)
{
    bool ok = false;
    const qint64 n = record ? record->index().toString().trimmed().toLongLong(&ok) : 0;
    return ok ? n : std::numeric_limits<qint64>::max();
}
} // namespace

QString NearbySites::nameKey(const QString &name)
{
    const QString decomposed = name.normalized(QString::NormalizationForm_KD);
    QString key;
    key.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const QChar::Category category = c.category();
        if (category != QChar::Mark_NonSpacing && category != QChar::Mark_SpacingCombining
            && category != QChar::Mark_Enclosing)
            key.append(c);
    }
    return key.toCaseFolded();
}

void NearbySites::sort(std::vector<NearbySite> &sites)
{
    std::vector<Keyed> keyed;
    keyed.reserve(sites.size());
    for (NearbySite &s : sites) {
        // Compared to the metre: two sites that far apart count as equally near whatever the
        // last bits of the arithmetic say, and their names decide.
        keyed.push_back({std::llround(s.distanceKm * 1000), nameKey(s.record ? s.record->site().toString() : QString()),
                         numberOf(s.record), std::move(s)});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        return std::tie(a.metres, a.name, a.number, a.site.countryPosition, a.site.sitePosition)
               < std::tie(b.metres, b.name, b.number, b.site.countryPosition, b.site.sitePosition);
    });
    sites.clear();
    for (Keyed &k : keyed)
        sites.push_back(std::move(k.site));
}

std::vector<NearbySite> NearbySites::around(const valueObjects::CountryTree &tree, const GeoPoint &from)
{
    std::vector<NearbySite> found;
    if (!tree || !from.isValid())
        return found;
    for (std::size_t c = 0; c < tree->size(); ++c) {
        const valueObjects::CountriesPtr &country = tree->at(c);
        const valueObjects::SitesListPtr sites = country ? country->sites() : nullptr;
        if (!sites)
            continue;
        for (std::size_t s = 0; s < sites->size(); ++s) {
            const valueObjects::SitesPtr &site = sites->at(s);
            if (!site || !site->latitude() || !site->longitude())
                continue;
            const GeoPoint at{*site->latitude(), *site->longitude()};
            if (!at.isValid())
                continue;
            found.push_back({site, int(c), int(s), GreatCircle::distanceKm(from, at)});
        }
    }
    sort(found);
    return found;
}

} // namespace model

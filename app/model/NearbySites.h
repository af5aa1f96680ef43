#pragma once

#include "model/GeoPoint.h"
#include "valueObjects/RecordTypes.h"

#include <QString>

#include <vector>

namespace model {

// One site of the country tree with its distance from the user, and where the tree holds it.
struct NearbySite {
    valueObjects::SitesPtr record;
    int countryPosition = -1; // in the tree, from 0
    int sitePosition = -1;    // in that country's sites, from 0
    double distanceKm = 0;
};

// The sites of every country that have a position, nearest first: the order of the Near me
// list. Equal distances (to the metre) go by the site's name, letter case and accents aside,
// then by its number, then by where the tree holds it.
class NearbySites
{
public:
    NearbySites() = delete;

    // Reads each country's sites (their comments stay unread). Sites without a position, or
    // with one that is no place on the Earth, are left out.
    [[nodiscard]] static std::vector<NearbySite> around(const valueObjects::CountryTree &tree, const GeoPoint &from);
    static void sort(std::vector<NearbySite> &sites);

    // The name as it is compared: "Doñana" and "DONANA" give the same key.
    [[nodiscard]] static QString nameKey(const QString &name);
};

} // namespace model

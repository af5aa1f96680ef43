#pragma once

#include "valueObjects/Text.h"

#include <QString>

#include <vector>

namespace views {

// An outbox entry shown in its list beside the records: what the birder added and the server
// does not have yet, with a note that says so (in its text and to a screen reader).
struct PendingRow
{
    QString clientId;
    QString title;  // the site's name, or the sighting's text
    QString author; // sightings only
    QString date;   // sightings only
    QString note;   // "Waiting to be sent", or "Not sent: " and why
    bool refused = false;
};

namespace PendingRows {

// The new sites waiting for the country at this position of the tree, in the order made.
[[nodiscard]] std::vector<PendingRow> sitesOf(int countryPosition);
// The new sightings waiting for the site with this index, newest first (as the list shows).
[[nodiscard]] std::vector<PendingRow> commentsOf(const valueObjects::Text &siteIndex);

} // namespace PendingRows

} // namespace views

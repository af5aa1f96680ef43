#pragma once

#include "valueObjects/RecordTypes.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace model {

// What the audit and the counts need of one stored site: kept beside the site in the offline
// store, so that a site that did not change is never decoded again for them.
struct SiteFacts
{
    std::uint64_t comments = 0;
    // The audit's lines for this site, in log order: its own line, then its comments'.
    QList<QByteArray> findings;

    [[nodiscard]] static SiteFacts of(const valueObjects::Sites &site);
    [[nodiscard]] std::string encode() const;
    // Nothing when the bytes are not facts this code wrote.
    [[nodiscard]] static std::optional<SiteFacts> decode(std::string_view bytes);
};

} // namespace model

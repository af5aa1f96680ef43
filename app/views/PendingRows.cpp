#include "views/PendingRows.h"

#include "flows/Outbox.h"

#include <QCoreApplication>

#include <algorithm>

namespace views::PendingRows {

namespace {

PendingRow rowOf(const flows::OutboxEntry &entry)
{
    PendingRow row;
    row.clientId = entry.clientId;
    row.refused = entry.state == flows::OutboxEntry::State::Refused;
    row.note = row.refused ? QCoreApplication::translate("PendingRows", "Not sent: %1").arg(entry.refusal)
                           : QCoreApplication::translate("PendingRows", "Waiting to be sent");
    if (entry.kind == flows::OutboxEntry::Kind::Site) {
        row.title = entry.site.nameTxt;
    } else {
        row.title = entry.comment.observationTxt;
        row.author = entry.comment.authorTxt;
        row.date = entry.comment.dateTxt;
    }
    return row;
}

} // namespace

std::vector<PendingRow> sitesOf(int countryPosition)
{
    std::vector<PendingRow> rows;
    for (const flows::OutboxEntry &entry : flows::Outbox::instance().entries())
        if (entry.kind == flows::OutboxEntry::Kind::Site && entry.countryPosition == countryPosition)
            rows.push_back(rowOf(entry));
    return rows;
}

std::vector<PendingRow> commentsOf(const valueObjects::Text &siteIndex)
{
    std::vector<PendingRow> rows;
    if (siteIndex.isAbsent())
        return rows;
    const QString index = siteIndex.toString();
    for (const flows::OutboxEntry &entry : flows::Outbox::instance().entries())
        if (entry.kind == flows::OutboxEntry::Kind::Comment && entry.siteIndex == index)
            rows.push_back(rowOf(entry));
    std::reverse(rows.begin(), rows.end());
    return rows;
}

} // namespace views::PendingRows

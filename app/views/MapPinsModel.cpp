/*
 * Turns a country's site list into rows for a map view. Placing builds a fresh pin vector, which
 * replaces the old one inside a model reset, and the view then reads each pin by role. Rows count
 * only the pins kept, so a row is not a position in the site list.
 */
#include "views/MapPinsModel.h"

#include "valueObjects/Sites.h"

namespace views {

MapPinsModel::MapPinsModel(QObject *parent) : RecordListModel(parent) {}

void MapPinsModel::place(const valueObjects::SitesListPtr &sites, const std::optional<model::MapBounds> &bounds)
{
    std::vector<Pin> pins;
    if (sites && bounds) {
        for (std::size_t i = 0; i < sites->size(); ++i) {
            const valueObjects::SitesPtr &site = sites->at(i);
            if (!site)
                continue;
            const std::optional<double> latitude = site->latitude();
            const std::optional<double> longitude = site->longitude();
            if (!latitude || !longitude)
                continue;
            // A skipped site still uses up its index: if site 1 of 0, 1, 2 has no latitude and the
            // others get a point, rows 0 and 1 carry siteIndex 0 and 2.
            if (const std::optional<QPointF> point = bounds->toPicture(*latitude, *longitude))
                pins.push_back({site, static_cast<int>(i), *point});
        }
    }
    reset(std::move(pins));
}

void MapPinsModel::clear() { reset({}); }

void MapPinsModel::reset(std::vector<Pin> pins)
{
    if (pins.empty() && m_pins.empty())
        return;
    // Taken before the move, since rowCount reads m_pins; swapping 3 pins for 3 others resets the
    // rows without countChanged.
    const int before = rowCount();
    beginResetModel();
    m_pins = std::move(pins);
    endResetModel();
    if (rowCount() != before)
        emit countChanged();
}

const MapPinsModel::Pin *MapPinsModel::pinAt(int row) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= m_pins.size())
        return nullptr;
    // Points into m_pins, so it must not be kept across a reset.
    return &m_pins[static_cast<std::size_t>(row)];
}

int MapPinsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_pins.size());
}

QVariant MapPinsModel::data(const QModelIndex &index, int role) const
{
    const Pin *pin = checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)
                         ? pinAt(index.row())
                         : nullptr;
    if (!pin)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case SiteRole:
        // The record is never null here, because place skips null sites.
        return pin->record->site().toString();
    case PictureXRole:
        return pin->point.x();
    case PictureYRole:
        return pin->point.y();
    case SiteIndexRole:
        return pin->siteIndex;
    default:
        return {};
    }
}

QHash<int, QByteArray> MapPinsModel::roleNames() const
{
    return {
        {SiteRole, "site"},
        {PictureXRole, "pictureX"},
        {PictureYRole, "pictureY"},
        {SiteIndexRole, "siteIndex"},
    };
}

} // namespace views

#include "views/NearbySitesModel.h"

#include "model/GeoText.h"
#include "valueObjects/Sites.h"

namespace views {

NearbySitesModel::NearbySitesModel(QObject *parent) : RecordListModel(parent) {}

void NearbySitesModel::setSites(std::vector<model::NearbySite> sites)
{
    const int before = rowCount();
    beginResetModel();
    m_sites = std::move(sites);
    endResetModel();
    if (rowCount() != before)
        emit countChanged();
}

const model::NearbySite *NearbySitesModel::siteAt(int row) const
{
    if (row < 0 || std::size_t(row) >= m_sites.size())
        return nullptr;
    return &m_sites[std::size_t(row)];
}

int NearbySitesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_sites.size());
}

QVariant NearbySitesModel::data(const QModelIndex &index, int role) const
{
    const model::NearbySite *site = checkIndex(index, CheckIndexOption::IndexIsValid) ? siteAt(index.row()) : nullptr;
    if (!site)
        return {};
    const QString name = site->record ? site->record->site().toString() : QString();
    switch (role) {
    case Qt::DisplayRole:
    case SiteRole:
        return name;
    case DistanceRole:
        return model::GeoText::distance(site->distanceKm);
    case NameRole:
        return tr("%1, %2").arg(name, model::GeoText::distance(site->distanceKm));
    case RecordRole:
        return QVariant::fromValue(site->record);
    default:
        return {};
    }
}

QHash<int, QByteArray> NearbySitesModel::roleNames() const
{
    return {{SiteRole, "site"}, {DistanceRole, "distance"}, {NameRole, "rowName"}, {RecordRole, "record"}};
}

} // namespace views

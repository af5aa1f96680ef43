#include "views/SitesListModel.h"

#include "valueObjects/Sites.h"
#include "views/TreeLookup.h"

namespace views {

using namespace valueObjects;

SitesListModel::SitesListModel(QObject *parent) : RecordListModel(parent) {}

void SitesListModel::setList(SitesListPtr list)
{
    resetTo(m_list, std::move(list));
}

void SitesListModel::setPending(std::vector<PendingRow> rows)
{
    beginResetModel();
    m_pending = std::move(rows);
    endResetModel();
    emit countChanged();
}

SitesPtr SitesListModel::recordAt(int row) const
{
    return TreeLookup::elementAt(m_list, row);
}

int SitesListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : sizeOf(m_list) + static_cast<int>(m_pending.size());
}

QVariant SitesListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (index.row() >= sizeOf(m_list)) {
        const PendingRow &row = m_pending.at(std::size_t(index.row() - sizeOf(m_list)));
        switch (role) {
        case Qt::DisplayRole:
        case SiteRole:
            return row.title;
        case NoteRole:
            return row.note;
        case ClientIdRole:
            return row.clientId;
        case RefusedRole:
            return row.refused;
        default:
            return {};
        }
    }
    const SitesPtr record = recordAt(index.row());
    switch (role) {
    case NoteRole:
    case ClientIdRole:
        return QString();
    case RefusedRole:
        return false;
    case Qt::DisplayRole:
    case SiteRole:
        return record ? record->site().toString() : QString();
    case RecordRole:
        return QVariant::fromValue(record);
    default:
        return {};
    }
}

QHash<int, QByteArray> SitesListModel::roleNames() const
{
    return {{SiteRole, "site"}, {RecordRole, "record"}, {NoteRole, "note"}, {ClientIdRole, "clientId"}, {RefusedRole, "refused"}};
}

} // namespace views

#include "SitesListModel.h"

#include "TreeLookup.h"
#include "valueObjects/Sites.h"

namespace views {

using namespace valueObjects;

SitesListModel::SitesListModel(QObject *parent) : RecordListModel(parent) {}

void SitesListModel::setList(SitesListPtr list)
{
    resetTo(m_list, std::move(list));
}

SitesPtr SitesListModel::recordAt(int row) const
{
    return TreeLookup::elementAt(m_list, row);
}

int SitesListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : sizeOf(m_list);
}

QVariant SitesListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SitesPtr record = recordAt(index.row());
    switch (role) {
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
    return {{SiteRole, "site"}, {RecordRole, "record"}};
}

} // namespace views

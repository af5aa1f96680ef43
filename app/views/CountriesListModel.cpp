/*
 * Serves a list of country records to a view, one row per record. recordAt is the one way to a
 * record, used by data for painting and open to callers that need the record behind a row.
 */
#include "views/CountriesListModel.h"

#include "valueObjects/Countries.h"
#include "views/TreeLookup.h"

namespace views {

using namespace valueObjects;

CountriesListModel::CountriesListModel(QObject *parent) : RecordListModel(parent) {}

void CountriesListModel::setList(CountriesListPtr list)
{
    resetTo(m_list, std::move(list));
}

CountriesPtr CountriesListModel::recordAt(int row) const
{
    // May give null, so callers test the result before they use it.
    return TreeLookup::elementAt(m_list, row);
}

int CountriesListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : sizeOf(m_list);
}

QVariant CountriesListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CountriesPtr record = recordAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        // An absent name shows as empty text, never as a leftover of another row.
        return record ? record->country().toString() : QString();
    // The whole record travels in the variant, so a delegate can hand it on without another
    // lookup.
    case RecordRole:
        return QVariant::fromValue(record);
    default:
        return {};
    }
}

QHash<int, QByteArray> CountriesListModel::roleNames() const
{
    return {{TitleRole, "title"}, {RecordRole, "record"}};
}

} // namespace views

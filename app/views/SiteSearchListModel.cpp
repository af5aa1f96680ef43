#include "views/SiteSearchListModel.h"

namespace views {

SiteSearchListModel::SiteSearchListModel(QObject *parent) : RecordListModel(parent) {}

void SiteSearchListModel::setRows(std::vector<SiteSearchRow> rows)
{
    // Typing on often gives the same rows again: nothing moves then.
    if (rows == m_rows)
        return;
    const int before = rowCount();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (rowCount() != before)
        emit countChanged();
}

int SiteSearchListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant SiteSearchListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SiteSearchRow &row = m_rows[static_cast<std::size_t>(index.row())];
    switch (role) {
    case SiteRole:
        return row.site;
    case CountryRole:
        return row.country;
    case Qt::DisplayRole:
    case NameRole:
        // What a screen reader says for the row.
        return row.country.isEmpty() ? row.site : row.site + QStringLiteral(", ") + row.country;
    default:
        return {};
    }
}

QHash<int, QByteArray> SiteSearchListModel::roleNames() const
{
    return {{SiteRole, "site"}, {CountryRole, "country"}, {NameRole, "name"}};
}

} // namespace views

#include "views/StoreListModel.h"

namespace views {

StoreListModel::StoreListModel(QObject *parent) : RecordListModel(parent) {}

void StoreListModel::setItems(const valueObjects::StoreItemList &items, const QUrl &picturesFolder)
{
    auto rows = std::make_shared<std::vector<StoreItemRow>>();
    rows->reserve(items.size());
    for (const valueObjects::StoreItem &item : items)
        rows->push_back(StoreItemRule::row(item, picturesFolder));
    resetTo(m_rows, Rows(std::move(rows)));
}

const StoreItemRow *StoreListModel::rowAt(int row) const
{
    if (row < 0 || row >= sizeOf(m_rows))
        return nullptr;
    return &m_rows->at(static_cast<std::size_t>(row));
}

int StoreListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : sizeOf(m_rows);
}

QVariant StoreListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const StoreItemRow &r = *rowAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return r.title;
    case DescriptionRole:
        return r.description;
    case Image1ShownRole:
        return r.image1.shown;
    case Image1SourceRole:
        return r.image1.source;
    case Image2ShownRole:
        return r.image2.shown;
    case Image2SourceRole:
        return r.image2.source;
    case DvdShownRole:
        return r.group(StoreKind::Dvd).shown;
    case BookShownRole:
        return r.group(StoreKind::Book).shown;
    case PackShownRole:
        return r.group(StoreKind::Pack).shown;
    default:
        return {};
    }
}

QHash<int, QByteArray> StoreListModel::roleNames() const
{
    return {
        {TitleRole, "title"},
        {DescriptionRole, "description"},
        {Image1ShownRole, "image1Shown"},
        {Image1SourceRole, "image1Source"},
        {Image2ShownRole, "image2Shown"},
        {Image2SourceRole, "image2Source"},
        {DvdShownRole, "dvdShown"},
        {BookShownRole, "bookShown"},
        {PackShownRole, "packShown"},
    };
}

} // namespace views

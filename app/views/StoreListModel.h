#pragma once

#include "views/RecordListModel.h"
#include "views/StoreItemRule.h"

#include <QUrl>

#include <memory>
#include <vector>

namespace views {

// The rows of the Store list: one StoreItem row per stored item, in the stored order.
class StoreListModel : public views::RecordListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by StoreController")

public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        DescriptionRole,
        Image1ShownRole,
        Image1SourceRole,
        Image2ShownRole,
        Image2SourceRole,
        DvdShownRole,
        BookShownRole,
        PackShownRole,
    };

    explicit StoreListModel(QObject *parent = nullptr);

    // Derives the rows of these items, their pictures looked up in picturesFolder.
    void setItems(const valueObjects::StoreItemList &items, const QUrl &picturesFolder);
    // The row at a position, or null when the list holds none there.
    [[nodiscard]] const StoreItemRow *rowAt(int row) const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    using Rows = std::shared_ptr<const std::vector<StoreItemRow>>;
    Rows m_rows;
};

} // namespace views

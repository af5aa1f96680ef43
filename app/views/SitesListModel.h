#pragma once

#include "RecordListModel.h"
#include "valueObjects/RecordTypes.h"

namespace views {

// The rows of the Sites list: one per Sites record, named by the site's name.
class SitesListModel : public views::RecordListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by SitesController")

public:
    enum Role { SiteRole = Qt::UserRole + 1, RecordRole };

    explicit SitesListModel(QObject *parent = nullptr);

    void setList(valueObjects::SitesListPtr list);
    [[nodiscard]] const valueObjects::SitesListPtr &list() const { return m_list; }
    [[nodiscard]] valueObjects::SitesPtr recordAt(int row) const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    valueObjects::SitesListPtr m_list;
};

} // namespace views

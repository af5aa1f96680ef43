#pragma once

#include "valueObjects/RecordTypes.h"
#include "views/PendingRows.h"
#include "views/RecordListModel.h"

namespace views {

// The rows of the Sites list: one per Sites record, named by the site's name, then the new
// sites of the country still waiting to be sent.
class SitesListModel : public views::RecordListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by SitesController")

public:
    enum Role { SiteRole = Qt::UserRole + 1, RecordRole, NoteRole, ClientIdRole, RefusedRole };

    explicit SitesListModel(QObject *parent = nullptr);

    void setList(valueObjects::SitesListPtr list);
    void setPending(std::vector<PendingRow> rows);
    [[nodiscard]] const valueObjects::SitesListPtr &list() const { return m_list; }
    [[nodiscard]] valueObjects::SitesPtr recordAt(int row) const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    valueObjects::SitesListPtr m_list;
    std::vector<PendingRow> m_pending;
};

} // namespace views

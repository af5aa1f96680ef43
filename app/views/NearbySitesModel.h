#pragma once

#include "views/RecordListModel.h"
#include "model/NearbySites.h"

#include <vector>

namespace views {

// The rows of the Near me list: one per site with a position, nearest first, each with the
// site's name and its distance as the screen shows it.
class NearbySitesModel : public views::RecordListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by NearMeController")

public:
    enum Role { SiteRole = Qt::UserRole + 1, DistanceRole, NameRole, RecordRole };

    explicit NearbySitesModel(QObject *parent = nullptr);

    void setSites(std::vector<model::NearbySite> sites);
    [[nodiscard]] const model::NearbySite *siteAt(int row) const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<model::NearbySite> m_sites;
};

} // namespace views

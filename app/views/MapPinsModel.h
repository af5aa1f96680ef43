#pragma once

#include "views/RecordListModel.h"
#include "model/MapBounds.h"
#include "valueObjects/RecordTypes.h"

#include <QPointF>

#include <optional>
#include <vector>

namespace views {

// The pins of the Maps screen: one per site of the country whose position lies on the picture,
// in the list's order, with the pixel of the picture where it lies and the site's position in
// the country's list (what choosing it in the Sites list would remember).
class MapPinsModel : public views::RecordListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by MapsController")

public:
    enum Role { SiteRole = Qt::UserRole + 1, PictureXRole, PictureYRole, SiteIndexRole };

    struct Pin
    {
        valueObjects::SitesPtr record;
        int siteIndex = -1;
        QPointF point; // in the picture's pixels
    };

    explicit MapPinsModel(QObject *parent = nullptr);

    // Places the sites on the picture the bounds describe; without bounds there are no pins.
    void place(const valueObjects::SitesListPtr &sites, const std::optional<model::MapBounds> &bounds);
    void clear();
    [[nodiscard]] const Pin *pinAt(int row) const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    void reset(std::vector<Pin> pins);

    std::vector<Pin> m_pins;
};

} // namespace views

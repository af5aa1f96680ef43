#pragma once

#include "views/RecordListModel.h"

#include <QString>

#include <vector>

namespace views {

// One site found by the search: its name, its country's name, and where the tree holds it.
struct SiteSearchRow {
    QString site;
    QString country;
    int countryPosition = -1;
    int sitePosition = -1;
    bool operator==(const SiteSearchRow &) const = default;
};

// The rows of the search's result list: a site and its country each.
class SiteSearchListModel : public views::RecordListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by SiteSearchController")

public:
    enum Role { SiteRole = Qt::UserRole + 1, CountryRole, NameRole };

    explicit SiteSearchListModel(QObject *parent = nullptr);

    void setRows(std::vector<SiteSearchRow> rows);
    [[nodiscard]] const std::vector<SiteSearchRow> &rows() const { return m_rows; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<SiteSearchRow> m_rows;
};

} // namespace views

/*
 * Declares a flat, read-only list model over a shared list of country records. setList replaces
 * the records, and the overridden model methods and recordAt read from that same list, so a row
 * number means the same country in both.
 */
#pragma once

#include "valueObjects/RecordTypes.h"
#include "views/RecordListModel.h"

namespace views {

// The rows of the Countries list: one per Countries record, titled by the country's name.
class CountriesListModel : public views::RecordListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by CountriesController")

public:
    // Custom roles start above Qt::UserRole to stay clear of Qt's own roles.
    enum Role { TitleRole = Qt::UserRole + 1, RecordRole };

    explicit CountriesListModel(QObject *parent = nullptr);

    void setList(valueObjects::CountriesListPtr list);
    [[nodiscard]] const valueObjects::CountriesListPtr &list() const { return m_list; }
    [[nodiscard]] valueObjects::CountriesPtr recordAt(int row) const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    valueObjects::CountriesListPtr m_list;
};

} // namespace views

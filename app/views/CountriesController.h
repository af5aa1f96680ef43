#pragma once

#include "views/CountriesListModel.h"
#include "views/FillTimer.h"
#include "views/ScreenController.h"

#include <QVariant>

namespace views {

// The rules of the Countries screen: its layout set, the list filled 50 ms after each
// activation from the stored country tree, and the choice of a country.
class CountriesController : public views::ScreenController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(views::CountriesListModel *model READ model CONSTANT)
    Q_PROPERTY(double itemScaler READ itemScaler NOTIFY layoutChanged)
    Q_PROPERTY(int titleSize READ titleSize NOTIFY layoutChanged)
    Q_PROPERTY(int rowTextSize READ rowTextSize NOTIFY layoutChanged)
    Q_PROPERTY(bool fillPending READ fillPending NOTIFY fillPendingChanged)

public:
    explicit CountriesController(QObject *parent = nullptr);

    [[nodiscard]] CountriesListModel *model() { return &m_model; }
    [[nodiscard]] double itemScaler() const { return m_itemScaler; }
    [[nodiscard]] int titleSize() const { return m_titleSize; }
    [[nodiscard]] int rowTextSize() const { return m_rowTextSize; }
    [[nodiscard]] bool fillPending() const { return m_fill.isPending(); }
    [[nodiscard]] const FillTimer &fillTimer() const { return m_fill; }

    // The screen became active: the list starts empty, as on a newly made screen, and is
    // filled when a new 50 ms timer fires.
    Q_INVOKABLE void screenActivated();
    // The user chose row p: remembers the position and asks for the Sites screen of that
    // country. A position the list does not hold (-1: nothing chosen) does nothing.
    Q_INVOKABLE void chooseCountry(int row);

signals:
    void fillPendingChanged();
    // Push the Sites screen with this Countries record.
    void countryChosen(const QVariant &record);

protected:
    void applyLayout(views::LayoutSet set) override;

private:
    bool m_shown = false; // activated at least once
    void fill();

    CountriesListModel m_model;
    FillTimer m_fill;
    double m_itemScaler = 1; // until the layout set is chosen
    int m_titleSize = 32;
    int m_rowTextSize = 36;
};

} // namespace views

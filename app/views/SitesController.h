#pragma once

#include "valueObjects/RecordTypes.h"
#include "views/FillTimer.h"
#include "views/ScreenController.h"
#include "views/SitesListModel.h"

#include <QVariant>

namespace views {

// The rules of the Sites screen: its layout set and add-site skin, the list of the current
// country's sites filled 50 ms after each activation, and the choice of a site.
class SitesController : public views::ScreenController
{
    Q_OBJECT
    QML_ELEMENT
    // The Countries record the screen was opened with; kept as handed over.
    Q_PROPERTY(QVariant record READ record WRITE setRecord NOTIFY recordChanged)
    Q_PROPERTY(QString countryName READ countryName NOTIFY recordChanged)
    Q_PROPERTY(views::SitesListModel *model READ model CONSTANT)
    Q_PROPERTY(double itemScaler READ itemScaler NOTIFY layoutChanged)
    Q_PROPERTY(QString addSiteSkin READ addSiteSkin NOTIFY layoutChanged)
    Q_PROPERTY(int headingSize READ headingSize NOTIFY layoutChanged)
    Q_PROPERTY(int rowTextSize READ rowTextSize NOTIFY layoutChanged)
    Q_PROPERTY(bool fillPending READ fillPending NOTIFY fillPendingChanged)

public:
    explicit SitesController(QObject *parent = nullptr);

    [[nodiscard]] QVariant record() const { return QVariant::fromValue(m_record); }
    void setRecord(const QVariant &record);
    [[nodiscard]] const valueObjects::CountriesPtr &country() const { return m_record; }
    [[nodiscard]] QString countryName() const;
    [[nodiscard]] SitesListModel *model() { return &m_model; }
    [[nodiscard]] double itemScaler() const { return m_itemScaler; }
    [[nodiscard]] const QString &addSiteSkin() const { return m_addSiteSkin; }
    [[nodiscard]] int headingSize() const { return m_headingSize; }
    [[nodiscard]] int rowTextSize() const { return m_rowTextSize; }
    [[nodiscard]] bool fillPending() const { return m_fill.isPending(); }
    [[nodiscard]] const FillTimer &fillTimer() const { return m_fill; }

    // The screen became active (first showing, or a return from a screen above it): the list
    // starts empty and is filled when a new 50 ms timer fires.
    Q_INVOKABLE void screenActivated();
    // The user chose row i: remembers the position and asks for the Latest information
    // screen of the site shown there. A position the list does not hold does nothing.
    Q_INVOKABLE void chooseSite(int row);
    // A new site the server refused: sent once more, or given up.
    Q_INVOKABLE void sendAgain(const QString &clientId);
    Q_INVOKABLE void discard(const QString &clientId);

signals:
    void recordChanged();
    void fillPendingChanged();
    // Push the Latest information screen with this Sites record.
    void siteChosen(const QVariant &record);

protected:
    void applyLayout(views::LayoutSet set) override;

private:
    bool m_shown = false; // activated at least once
    void fill();

    valueObjects::CountriesPtr m_record;
    SitesListModel m_model;
    FillTimer m_fill;
    double m_itemScaler = 1;
    QString m_addSiteSkin = QStringLiteral("AddSiteBtn240Skin");
    int m_headingSize = 30;
    int m_rowTextSize = 30;
};

} // namespace views

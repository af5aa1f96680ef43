#pragma once

#include "valueObjects/RecordTypes.h"
#include "views/CommentsListModel.h"
#include "views/ScreenController.h"

#include <QVariant>

namespace views {

// The rules of the Latest information screen: its layout set, the comments of the site at
// the current positions (read at once on each activation) and when the site-details button shows.
class LatestInfoController : public views::ScreenController
{
    Q_OBJECT
    QML_ELEMENT
    // The Sites record the screen was opened with; it alone decides the site-details button.
    Q_PROPERTY(QVariant record READ record WRITE setRecord NOTIFY recordChanged)
    Q_PROPERTY(QString siteName READ siteName NOTIFY recordChanged)
    // The name of the country at the current position of the stored tree, read on activation.
    Q_PROPERTY(QString countryName READ countryName NOTIFY contentChanged)
    Q_PROPERTY(views::CommentsListModel *model READ model CONSTANT)
    Q_PROPERTY(bool extraInfoVisible READ extraInfoVisible NOTIFY contentChanged)
    Q_PROPERTY(double itemScaler READ itemScaler NOTIFY layoutChanged)
    Q_PROPERTY(double btnScale READ btnScale NOTIFY layoutChanged)
    Q_PROPERTY(int headingSize READ headingSize NOTIFY layoutChanged)
    Q_PROPERTY(int lineSize READ lineSize NOTIFY layoutChanged)
    Q_PROPERTY(int rowTextSize READ rowTextSize NOTIFY layoutChanged)

public:
    explicit LatestInfoController(QObject *parent = nullptr);

    [[nodiscard]] QVariant record() const { return QVariant::fromValue(m_record); }
    void setRecord(const QVariant &record);
    [[nodiscard]] const valueObjects::SitesPtr &site() const { return m_record; }
    [[nodiscard]] QString siteName() const;
    [[nodiscard]] const QString &countryName() const { return m_countryName; }
    [[nodiscard]] CommentsListModel *model() { return &m_model; }
    [[nodiscard]] bool extraInfoVisible() const { return m_extraInfoVisible; }
    [[nodiscard]] double itemScaler() const { return m_itemScaler; }
    [[nodiscard]] double btnScale() const { return m_btnScale; }
    [[nodiscard]] int headingSize() const { return m_headingSize; }
    [[nodiscard]] int lineSize() const { return m_lineSize; }
    [[nodiscard]] int rowTextSize() const { return m_rowTextSize; }

    // The site has details to show when its record has a location; an empty text counts.
    [[nodiscard]] static bool offersDetails(const valueObjects::SitesPtr &site);

    // The screen became active: shows the comments of the stored tree at the current
    // positions and shows or hides the site-details button by the record's location.
    Q_INVOKABLE void screenActivated();
    // A new sighting the server refused: sent once more, or given up.
    Q_INVOKABLE void sendAgain(const QString &clientId);
    Q_INVOKABLE void discard(const QString &clientId);

signals:
    void recordChanged();
    void contentChanged();

protected:
    void applyLayout(views::LayoutSet set) override;

private:
    void showComments();

    bool m_shown = false; // activated at least once
    valueObjects::SitesPtr m_record;
    CommentsListModel m_model;
    QString m_countryName;
    bool m_extraInfoVisible = false; // hidden from creation until the first activation
    double m_itemScaler = 1;
    double m_btnScale = 1;
    int m_headingSize = 28;
    int m_lineSize = 13;
    int m_rowTextSize = 26;
};

} // namespace views

#pragma once

#include "model/GeoPoint.h"
#include "model/PositionRequest.h"
#include "views/FormController.h"
#include "valueObjects/RecordTypes.h"
#include "views/FormController.h"

#include <QVariant>

#include <optional>

namespace views {

// The rules of the Add site screen: its layout set and the "sites.createSite" call for the
// current country, with the site summary built from what was sent. Its one draft follows
// the form from country to country.
class AddSiteController : public views::FormController
{
    Q_OBJECT
    QML_ELEMENT
    // The Countries record the screen was opened with.
    Q_PROPERTY(QVariant record READ record WRITE setRecord NOTIFY recordChanged)
    Q_PROPERTY(QString countryName READ countryName NOTIFY recordChanged)
    Q_PROPERTY(int headingSize READ headingSize NOTIFY layoutChanged)
    Q_PROPERTY(int captionSize READ captionSize NOTIFY layoutChanged)
    Q_PROPERTY(int inputSize READ inputSize NOTIFY layoutChanged)
    // The position the user took for the new site ("37.1234, -6.4321"); empty: none.
    Q_PROPERTY(QString positionText READ positionText NOTIFY positionChanged)
    Q_PROPERTY(bool locating READ locating NOTIFY positionChanged)
    // Why no position came; empty otherwise.
    Q_PROPERTY(QString positionMessage READ positionMessage NOTIFY positionChanged)

public:
    explicit AddSiteController(QObject *parent = nullptr);

    [[nodiscard]] QVariant record() const { return QVariant::fromValue(m_record); }
    void setRecord(const QVariant &record);
    [[nodiscard]] QString countryName() const;
    [[nodiscard]] int headingSize() const { return m_headingSize; }
    [[nodiscard]] int captionSize() const { return m_captionSize; }
    [[nodiscard]] int inputSize() const { return m_inputSize; }
    [[nodiscard]] const std::optional<model::GeoPoint> &sitePosition() const { return m_sitePosition; }
    [[nodiscard]] QString positionText() const;
    [[nodiscard]] bool locating() const { return m_position.running(); }
    [[nodiscard]] const QString &positionMessage() const { return m_positionMessage; }
    [[nodiscard]] model::PositionRequest &positionRequest() { return m_position; }

    // "Use my position": asks the device where the user stands; the answer becomes the site's
    // position, kept in the draft with the typed texts.
    Q_INVOKABLE void UsePosition();
    // The site goes without a position.
    Q_INVOKABLE void clearPosition();
    // The form opens: the position of the draft, if it holds one.
    Q_INVOKABLE void restoreDraftPosition();

    // The add button: sends the form as typed, for the country at the current position.
    // Tells whether a call went out (see addEnabled).
    Q_INVOKABLE bool SubmitSite(const QString &nameTxt, const QString &dateTxt, const QString &observationTxt,
                                const QString &descriptionTxt, const QString &locationTxt, const QString &authorTxt);

signals:
    void recordChanged();
    void positionChanged();

protected:
    void applyLayout(views::LayoutSet set) override;
    [[nodiscard]] QString draftEntry() const override;

private:
    void setSitePosition(std::optional<model::GeoPoint> position);

    valueObjects::CountriesPtr m_record;
    model::PositionRequest m_position;
    std::optional<model::GeoPoint> m_sitePosition;
    QString m_positionMessage;
    int m_headingSize = 40;
    int m_captionSize = 24;
    int m_inputSize = 28;
};

} // namespace views

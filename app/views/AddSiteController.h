#pragma once

#include "valueObjects/RecordTypes.h"
#include "views/FormController.h"

#include <QVariant>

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

public:
    explicit AddSiteController(QObject *parent = nullptr);

    [[nodiscard]] QVariant record() const { return QVariant::fromValue(m_record); }
    void setRecord(const QVariant &record);
    [[nodiscard]] QString countryName() const;
    [[nodiscard]] int headingSize() const { return m_headingSize; }
    [[nodiscard]] int captionSize() const { return m_captionSize; }
    [[nodiscard]] int inputSize() const { return m_inputSize; }

    // The add button: sends the form as typed, for the country at the current position.
    // Tells whether a call went out (see addEnabled).
    Q_INVOKABLE bool SubmitSite(const QString &nameTxt, const QString &dateTxt, const QString &observationTxt,
                                const QString &descriptionTxt, const QString &locationTxt, const QString &authorTxt);

signals:
    void recordChanged();

protected:
    void applyLayout(shell::LayoutSet set) override;
    [[nodiscard]] QString draftEntry() const override;

private:
    valueObjects::CountriesPtr m_record;
    int m_headingSize = 40;
    int m_captionSize = 24;
    int m_inputSize = 28;
};

} // namespace views

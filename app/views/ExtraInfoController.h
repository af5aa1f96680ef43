#pragma once

#include "valueObjects/RecordTypes.h"
#include "views/ScreenController.h"

#include <QVariant>

namespace views {

// The Site details screen: the location and description of the Sites record it was opened
// with, and the scale of its content for the display profile.
class ExtraInfoController : public views::ScreenController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant record READ record WRITE setRecord NOTIFY recordChanged)
    Q_PROPERTY(QString siteName READ siteName NOTIFY recordChanged)
    Q_PROPERTY(QString location READ location NOTIFY recordChanged)
    Q_PROPERTY(QString description READ description NOTIFY recordChanged)
    Q_PROPERTY(double itemScaler READ itemScaler NOTIFY layoutChanged)
    Q_PROPERTY(int headingSize READ headingSize NOTIFY layoutChanged)
    Q_PROPERTY(int captionSize READ captionSize NOTIFY layoutChanged)
    Q_PROPERTY(int textSize READ textSize NOTIFY layoutChanged)

public:
    explicit ExtraInfoController(QObject *parent = nullptr);

    [[nodiscard]] QVariant record() const { return QVariant::fromValue(m_record); }
    void setRecord(const QVariant &record);
    // Empty text for an absent field.
    [[nodiscard]] QString siteName() const;
    [[nodiscard]] QString location() const;
    [[nodiscard]] QString description() const;
    [[nodiscard]] double itemScaler() const { return m_itemScaler; }
    [[nodiscard]] int headingSize() const { return m_headingSize; }
    [[nodiscard]] int captionSize() const { return m_captionSize; }
    [[nodiscard]] int textSize() const { return m_textSize; }

signals:
    void recordChanged();

protected:
    void applyLayout(views::LayoutSet set) override;

private:
    valueObjects::SitesPtr m_record;
    double m_itemScaler = 1;
    int m_headingSize = 28;
    int m_captionSize = 15;
    int m_textSize = 28;
};

} // namespace views

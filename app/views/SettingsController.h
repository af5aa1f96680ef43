#pragma once

#include "views/ScreenController.h"

#include <QString>

namespace views {

// The rules of the Settings screen: the three sharing switches, which show and write the
// stored sharing preferences, the version text and the layout set.
class SettingsController : public views::ScreenController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString versionText READ versionText CONSTANT)
    Q_PROPERTY(double itemScaler READ itemScaler NOTIFY layoutChanged)
    Q_PROPERTY(int titleSize READ titleSize NOTIFY layoutChanged)

public:
    explicit SettingsController(QObject *parent = nullptr);

    [[nodiscard]] const QString &versionText() const { return m_versionText; }
    [[nodiscard]] double itemScaler() const { return m_itemScaler; }
    [[nodiscard]] int titleSize() const { return m_titleSize; }

    // The state the switch `name` ("fbCheck", "autoAddCheck", "autoAddBirderCheck") starts in:
    // the preference it stands for as stored ("Selected" for an unknown name).
    Q_INVOKABLE QString switchState(const QString &name) const;
    // A tap on the switch `name` in state `state`: returns the switch's next state ("Selected"
    // becomes "Unselected", anything else "Selected") and sets the preference the switch
    // stands for to match it, written to the device at once.
    Q_INVOKABLE QString CheckBoxClickHandler(const QString &name, const QString &state);

protected:
    void applyLayout(views::LayoutSet set) override;

private:
    QString m_versionText;
    double m_itemScaler = 1; // until the layout set is chosen
    int m_titleSize = 32;
};

} // namespace views

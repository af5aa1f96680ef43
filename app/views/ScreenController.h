#pragma once

#include "views/DisplayProfile.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

namespace views {

// Common base of the screens' controllers: takes the shell's application DPI and
// device class and picks the screen's layout set when the screen has initialised (the About
// screen again at each change of its state).
// Derived classes name it in full (views::ScreenController) so that the QML type registry finds it
// and lint sees its properties.
class ScreenController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ANONYMOUS
    Q_PROPERTY(double appDPI READ appDPI WRITE setAppDPI NOTIFY appDPIChanged)
    Q_PROPERTY(QString device READ device WRITE setDevice NOTIFY deviceChanged)
    // "320", "240", "tablet" or "phone"
    Q_PROPERTY(QString layoutSet READ layoutSetName NOTIFY layoutChanged)

public:
    [[nodiscard]] double appDPI() const { return m_appDPI; }
    void setAppDPI(double dpi);
    [[nodiscard]] const QString &device() const { return m_device; }
    void setDevice(const QString &device);
    [[nodiscard]] views::LayoutSet layoutSet() const { return m_layoutSet; }
    [[nodiscard]] QString layoutSetName() const { return views::DisplayProfile::layoutSetName(m_layoutSet); }

    // Picks the layout set from the values given so far. QML runs it once the screen's
    // properties are all set; C++ callers run it themselves.
    void setupLayout();

    void classBegin() override {}
    void componentComplete() override { setupLayout(); }

signals:
    void appDPIChanged();
    void deviceChanged();
    void layoutChanged();

protected:
    explicit ScreenController(views::TabletRule tablets, QObject *parent);
    // Takes the values of the chosen set; layoutChanged follows.
    virtual void applyLayout(views::LayoutSet set) = 0;

private:
    views::TabletRule m_tablets;
    double m_appDPI = 160;
    QString m_device = QStringLiteral("mobile");
    views::LayoutSet m_layoutSet = views::LayoutSet::Phone;
};

} // namespace views

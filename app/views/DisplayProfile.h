#pragma once

#include <QSize>
#include <QString>

namespace views {

// What the running device tells the shell at initialisation: its DPI class, the DPI the app
// lays itself out for, the app's size in layout units and the runtime's version text.
struct RuntimeFacts {
    double runtimeDpi = 160;
    double applicationDpi = 160;
    QSize size{320, 480};
    QString platformVersion;
};

// The layout set a screen picks from the display profile.
enum class LayoutSet { Dpi320, Dpi240, Tablet, Phone };

// Which device classes a screen counts as tablets when it picks its layout set.
enum class TabletRule { TabletOnly, TabletOrPlaybook };

// The display profile and device class, worked out once from the runtime facts; screens read
// it to choose their layout.
class DisplayProfile
{
public:
    DisplayProfile() = default;
    [[nodiscard]] static DisplayProfile compute(const RuntimeFacts &facts);

    [[nodiscard]] double curDensity() const { return m_curDensity; }
    [[nodiscard]] double appDPI() const { return m_appDPI; }
    [[nodiscard]] double curScaleFactor() const { return m_curScaleFactor; }
    // A null QString when the scale factor is none of 1, 1.5 and 2.
    [[nodiscard]] const QString &densityDependentDir() const { return m_densityDependentDir; }
    [[nodiscard]] const QString &device() const { return m_device; }
    [[nodiscard]] const RuntimeFacts &facts() const { return m_facts; }
    [[nodiscard]] bool managesBackButton() const { return managesBackButton(m_facts.platformVersion); }
    [[nodiscard]] LayoutSet layoutSet(TabletRule rule) const { return chooseLayout(m_appDPI, m_device, rule); }

    // "mobile", "tablet" or "playbook" from the app's size in layout units.
    [[nodiscard]] static QString deviceClass(double width, double height);
    [[nodiscard]] static QString densityDirectory(double scaleFactor);
    // Every platform but Android (whose version text begins with "AND") gets the shared back button.
    [[nodiscard]] static bool managesBackButton(const QString &platformVersion);
    [[nodiscard]] static LayoutSet chooseLayout(double appDPI, const QString &device, TabletRule rule);
    // "320", "240", "tablet" or "phone".
    [[nodiscard]] static QString layoutSetName(LayoutSet set);

private:
    RuntimeFacts m_facts;
    double m_curDensity = 160;
    double m_appDPI = 160;
    double m_curScaleFactor = 1;
    QString m_densityDependentDir;
    QString m_device = QStringLiteral("mobile");
};

} // namespace views

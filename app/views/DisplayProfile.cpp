/*
 * Turns the raw facts about the device into the values that screens choose their layout by.
 * compute derives the scale factor first, then the asset folder from it, and the device class from
 * the size; chooseLayout later combines DPI and device class.
 */
#include "views/DisplayProfile.h"

namespace views {

DisplayProfile DisplayProfile::compute(const RuntimeFacts &facts)
{
    DisplayProfile p;
    p.m_facts = facts;
    p.m_curDensity = facts.runtimeDpi;
    p.m_appDPI = facts.applicationDpi;
    // A runtime DPI of 0 gives factor 0 instead of a division by zero, and 0 matches no asset
    // folder. 320 over 160 gives 2, the high-res folder.
    p.m_curScaleFactor = facts.runtimeDpi != 0 ? facts.applicationDpi / facts.runtimeDpi : 0;
    p.m_densityDependentDir = densityDirectory(p.m_curScaleFactor);
    p.m_device = deviceClass(facts.size.width(), facts.size.height());
    return p;
}

QString DisplayProfile::deviceClass(double width, double height)
{
    // Height alone separates tablets from mobiles: 600 x 1024 is a playbook, 800 x 1024 a tablet,
    // but 1024 x 600 is a mobile.
    if (height > 970)
        return (width == 600 && height == 1024) ? QStringLiteral("playbook") : QStringLiteral("tablet");
    return QStringLiteral("mobile");
}

QString DisplayProfile::densityDirectory(double scaleFactor)
{
    // Exact comparison on purpose: only the three density classes have their own folder.
    if (scaleFactor == 1.0)
        return QStringLiteral("../../assets/low-res/");
    if (scaleFactor == 1.5)
        return QStringLiteral("../../assets/med-res/");
    if (scaleFactor == 2.0)
        return QStringLiteral("../../assets/high-res/");
    return {};
}

bool DisplayProfile::managesBackButton(const QString &platformVersion)
{
    return !platformVersion.startsWith(QLatin1String("AND"));
}

LayoutSet DisplayProfile::chooseLayout(double appDPI, const QString &device, TabletRule rule)
{
    // DPI outranks the device class, so a tablet at 240 still gets Dpi240.
    if (appDPI == 320)
        return LayoutSet::Dpi320;
    if (appDPI == 240)
        return LayoutSet::Dpi240;
    const bool tablet = device == QLatin1String("tablet")
        || (rule == TabletRule::TabletOrPlaybook && device == QLatin1String("playbook"));
    return tablet ? LayoutSet::Tablet : LayoutSet::Phone;
}

QString DisplayProfile::layoutSetName(LayoutSet set)
{
    switch (set) {
    case LayoutSet::Dpi320: return QStringLiteral("320");
    case LayoutSet::Dpi240: return QStringLiteral("240");
    case LayoutSet::Tablet: return QStringLiteral("tablet");
    case LayoutSet::Phone: return QStringLiteral("phone");
    }
    return QStringLiteral("phone");
}

} // namespace views

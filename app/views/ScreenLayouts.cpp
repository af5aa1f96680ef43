#include "views/ScreenLayouts.h"

namespace views {

// Text sizes are in layout units of the screen (titles, headings) or of a list row before
// it is scaled by itemScaler (row texts). Rows are designed for a 640-unit-wide screen, which
// is why the row text sizes stay the same across profiles: the item scale does the rest.

AboutLayout ScreenLayouts::about(views::LayoutSet set)
{
    switch (set) {
    case views::LayoutSet::Dpi320:
        return {70, 34};
    case views::LayoutSet::Dpi240:
        return {30, 28};
    case views::LayoutSet::Tablet:
        return {80, 34};
    case views::LayoutSet::Phone:
        break;
    }
    return {30, 28};
}

CountriesLayout ScreenLayouts::countries(views::LayoutSet set)
{
    switch (set) {
    case views::LayoutSet::Dpi320:
        return {1.0, 70, 36};
    case views::LayoutSet::Dpi240:
        return {0.75, 50, 36};
    case views::LayoutSet::Tablet:
        return {1.0, 80, 36};
    case views::LayoutSet::Phone:
        break;
    }
    return {0.5, 32, 36};
}

SitesLayout ScreenLayouts::sites(views::LayoutSet set)
{
    switch (set) {
    case views::LayoutSet::Dpi320:
        return {QStringLiteral("AddSiteBtn320Skin"), 1.0, 40, 30};
    case views::LayoutSet::Dpi240:
        return {QStringLiteral("AddSiteBtn240Skin"), 0.7, 30, 30};
    case views::LayoutSet::Tablet:
        return {QStringLiteral("AddSiteBtn320Skin"), 1.0, 46, 30};
    case views::LayoutSet::Phone:
        break;
    }
    return {QStringLiteral("AddSiteBtn240Skin"), 0.5, 20, 30};
}

LatestInfoLayout ScreenLayouts::latestInfo(views::LayoutSet set)
{
    switch (set) {
    case views::LayoutSet::Dpi320:
        return {1.0, 1.0, 48, 24, 26};
    case views::LayoutSet::Dpi240:
        return {0.5, 0.75, 34, 18, 26};
    case views::LayoutSet::Tablet:
        return {1.0, 1.0, 52, 24, 26};
    case views::LayoutSet::Phone:
        break;
    }
    return {0.5, 0.5, 24, 13, 26};
}

ExtraInfoLayout ScreenLayouts::extraInfo(views::LayoutSet set)
{
    // All three sizes are in the content's own units, drawn at itemScaler.
    switch (set) {
    case views::LayoutSet::Dpi320:
        return {1.0, 56, 22, 28};
    case views::LayoutSet::Dpi240:
        return {1.0, 42, 18, 22};
    case views::LayoutSet::Tablet:
        return {1.0, 64, 24, 30};
    case views::LayoutSet::Phone:
        break;
    }
    return {0.5, 56, 22, 28};
}

StoreLayout ScreenLayouts::store(views::LayoutSet set, bool playbook)
{
    // The introduction keeps the style's own size; only the rows are scaled.
    const QString style12 = QStringLiteral("MyriadProStyle12");
    switch (set) {
    case views::LayoutSet::Dpi320:
        return {1.0, 70, style12};
    case views::LayoutSet::Dpi240:
        return {0.75, 50, style12};
    case views::LayoutSet::Tablet:
        return playbook ? StoreLayout{0.9, 72, style12} : StoreLayout{1.0, 80, style12};
    case views::LayoutSet::Phone:
        break;
    }
    return {0.5, 32, QStringLiteral("MyriadProStyle10")};
}

SettingsLayout ScreenLayouts::settings(views::LayoutSet set)
{
    switch (set) {
    case views::LayoutSet::Dpi320:
        return {1.0, 70};
    case views::LayoutSet::Dpi240:
        return {1.0, 50};
    case views::LayoutSet::Tablet:
        return {1.0, 80};
    case views::LayoutSet::Phone:
        break;
    }
    return {0.5, 32};
}

AddSiteLayout ScreenLayouts::addSite(views::LayoutSet set)
{
    // The 240 set keeps the full scale on a narrower screen, so its sizes are smaller.
    switch (set) {
    case views::LayoutSet::Dpi320:
        return {1.0, 40, 22, 26};
    case views::LayoutSet::Dpi240:
        return {1.0, 30, 17, 20};
    case views::LayoutSet::Tablet:
        return {1.0, 46, 24, 28};
    case views::LayoutSet::Phone:
        break;
    }
    return {0.5, 40, 26, 30};
}

AddInfoLayout ScreenLayouts::addInfo(views::LayoutSet set)
{
    switch (set) {
    case views::LayoutSet::Dpi320:
        return {1.0, 1.0, 60, 40, 22, 26};
    case views::LayoutSet::Dpi240:
        return {1.0, 0.75, 44, 30, 17, 20};
    case views::LayoutSet::Tablet:
        return {1.0, 1.0, 70, 46, 24, 28};
    case views::LayoutSet::Phone:
        break;
    }
    return {0.5, 0.5, 30, 40, 26, 30};
}

} // namespace views

#pragma once

#include "shell/DisplayProfile.h"

#include <QString>

namespace views {

// Layout values of the About screen for one display profile.
struct AboutLayout {
    int titleSize;
    int infoTextSize;
};

// Layout values of the Countries screen for one display profile.
struct CountriesLayout {
    double itemScaler;
    int titleSize;
    int rowTextSize; // in the row's own, unscaled units
};

// Layout values of the Sites screen for one display profile.
struct SitesLayout {
    QString addSiteSkin; // QML type name of the add-site button skin
    double itemScaler;
    int headingSize;
    int rowTextSize;
};

// Layout values of the Latest information screen for one display profile.
struct LatestInfoLayout {
    double itemScaler;
    double btnScale; // scale of the site-details button artwork
    int headingSize;
    int lineSize; // the three text lines under the heading
    int rowTextSize;
};

// Layout values of the Site details screen for one display profile.
struct ExtraInfoLayout {
    double itemScaler;
    int headingSize;
    int captionSize;
    int textSize; // all three in the content's own, unscaled units
};

// The per-profile tables of the screens, in one place so a test can read them row by row.
class ScreenLayouts
{
public:
    ScreenLayouts() = delete;

    // The Countries screen lays out a "playbook" like a phone; the others like a tablet.
    static constexpr shell::TabletRule AboutTablets = shell::TabletRule::TabletOrPlaybook;
    static constexpr shell::TabletRule CountriesTablets = shell::TabletRule::TabletOnly;
    static constexpr shell::TabletRule SitesTablets = shell::TabletRule::TabletOrPlaybook;
    static constexpr shell::TabletRule LatestInfoTablets = shell::TabletRule::TabletOrPlaybook;
    static constexpr shell::TabletRule ExtraInfoTablets = shell::TabletRule::TabletOrPlaybook;

    [[nodiscard]] static AboutLayout about(shell::LayoutSet set);
    [[nodiscard]] static CountriesLayout countries(shell::LayoutSet set);
    [[nodiscard]] static SitesLayout sites(shell::LayoutSet set);
    [[nodiscard]] static LatestInfoLayout latestInfo(shell::LayoutSet set);
    [[nodiscard]] static ExtraInfoLayout extraInfo(shell::LayoutSet set);
};

} // namespace views

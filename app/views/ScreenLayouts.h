#pragma once

#include "views/DisplayProfile.h"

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

// Layout values of the Store screen for one display profile.
struct StoreLayout {
    double itemScaler;
    int titleSize;
    QString paragraphStyle; // the named text style of the introduction
};

// Layout values of the Settings screen for one display profile.
struct SettingsLayout {
    double itemScaler; // the switches, their captions and the version, drawn at this scale
    int titleSize;
};

// Layout values of the Add site screen for one display profile. The form's sizes are in
// its own units, drawn at itemScaler.
struct AddSiteLayout {
    double itemScaler;
    int headingSize;
    int captionSize;
    int inputSize;
};

// Layout values of the Add information screen for one display profile.
struct AddInfoLayout {
    double itemScaler;
    double btnScale; // scale of the add button's artwork
    int titleSize;   // the action bar's title, in screen units
    int headingSize; // these three in the form's own units, drawn at itemScaler
    int captionSize;
    int inputSize;
};

// The per-profile tables of the screens, in one place so a test can read them row by row.
class ScreenLayouts
{
public:
    ScreenLayouts() = delete;

    // The Countries screen lays out a "playbook" like a phone; the others like a tablet.
    static constexpr views::TabletRule AboutTablets = views::TabletRule::TabletOrPlaybook;
    static constexpr views::TabletRule CountriesTablets = views::TabletRule::TabletOnly;
    static constexpr views::TabletRule SitesTablets = views::TabletRule::TabletOrPlaybook;
    static constexpr views::TabletRule LatestInfoTablets = views::TabletRule::TabletOrPlaybook;
    static constexpr views::TabletRule ExtraInfoTablets = views::TabletRule::TabletOrPlaybook;
    // The Store screen has a set of its own for a "playbook"; the tablet set is its base.
    static constexpr views::TabletRule StoreTablets = views::TabletRule::TabletOrPlaybook;
    static constexpr views::TabletRule SettingsTablets = views::TabletRule::TabletOrPlaybook;
    static constexpr views::TabletRule AddSiteTablets = views::TabletRule::TabletOrPlaybook;
    static constexpr views::TabletRule AddInfoTablets = views::TabletRule::TabletOrPlaybook;

    [[nodiscard]] static AboutLayout about(views::LayoutSet set);
    [[nodiscard]] static CountriesLayout countries(views::LayoutSet set);
    [[nodiscard]] static SitesLayout sites(views::LayoutSet set);
    [[nodiscard]] static LatestInfoLayout latestInfo(views::LayoutSet set);
    [[nodiscard]] static ExtraInfoLayout extraInfo(views::LayoutSet set);
    // `playbook`: the device class is "playbook" (only counted with the tablet set).
    [[nodiscard]] static StoreLayout store(views::LayoutSet set, bool playbook);
    [[nodiscard]] static SettingsLayout settings(views::LayoutSet set);
    [[nodiscard]] static AddSiteLayout addSite(views::LayoutSet set);
    [[nodiscard]] static AddInfoLayout addInfo(views::LayoutSet set);
};

} // namespace views

#pragma once

#include "views/DisplayProfile.h"

#include <QList>
#include <QString>

namespace tour {

// The offscreen tour: opens the app in each display profile and walks it as a user would, by
// taps on what a screen reader names: About, Countries, Sites, LatestInfo, the information
// form, ExtraInfo, the site form, Maps, the login screen, then the Store and Settings tabs.
// Then, with the app pointed at an address that refuses, each form sent and failing. Writes
// DIR/<profile>-<screen>.png of each. It works on a copy of the app's stored data, so what
// it sends and types stays out of the user's.
class Tour
{
public:
    struct Profile {
        QString name;
        views::RuntimeFacts facts;
    };

    explicit Tour(QString directory) : m_directory(std::move(directory)) {}
    // Returns the process exit code: 0 when every picture was written.
    int run();

    [[nodiscard]] static QList<Profile> profiles();

private:
    QString m_directory;
};

} // namespace tour

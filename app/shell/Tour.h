#pragma once

#include <QString>

namespace shell {

// The offscreen tour: opens the app in each display profile, walks About, Countries, Sites,
// LatestInfo, ExtraInfo and Maps, then the Store and Settings tabs, and writes
// DIR/<profile>-<screen>.png of each.
class Tour
{
public:
    explicit Tour(QString directory) : m_directory(std::move(directory)) {}
    // Returns the process exit code: 0 when every picture was written.
    int run();

private:
    QString m_directory;
};

} // namespace shell

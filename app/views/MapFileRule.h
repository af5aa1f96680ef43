#pragma once

#include "valueObjects/Text.h"

#include <QString>
#include <QUrl>

namespace views {

// Decides which map picture a country's mapURL names. The picture is looked up only inside
// the installed maps folder: a name that could reach outside it is refused like a missing one.
class MapFileRule
{
public:
    enum class Verdict { Shown, NoName, LeavesFolder };

    MapFileRule() = delete;

    // Absent and empty names count alike as "no map".
    [[nodiscard]] static Verdict judge(const valueObjects::Text &mapURL);
    // The picture's address inside the folder, or an empty URL unless the verdict is Shown.
    // The name is percent-encoded, so nothing in it is read as a scheme, query or fragment.
    [[nodiscard]] static QUrl pictureUrl(const QUrl &mapsFolder, const valueObjects::Text &mapURL);
    // Whether an installed picture (resource or local file) is there to load; addresses of
    // other kinds are left to the image loader.
    [[nodiscard]] static bool pictureExists(const QUrl &picture);
};

} // namespace views

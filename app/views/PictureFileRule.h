#pragma once

#include "valueObjects/Text.h"

#include <QString>
#include <QUrl>

namespace views {

// Decides which installed picture a name from the server (a country's mapURL, the file name of a
// store picture) stands for. The picture is looked up only inside its installed folder: a name
// that could reach outside it is refused like a missing one.
class PictureFileRule
{
public:
    enum class Verdict { Shown, NoName, LeavesFolder };

    PictureFileRule() = delete;

    // Absent and empty names count alike as naming no picture.
    [[nodiscard]] static Verdict judge(const valueObjects::Text &fileName);
    // The picture's address inside the folder, or an empty URL unless the verdict is Shown.
    // The name is percent-encoded, so nothing in it is read as a scheme, query or fragment.
    [[nodiscard]] static QUrl pictureUrl(const QUrl &pictureFolder, const valueObjects::Text &fileName);
    // Whether an installed picture (resource or local file) is there to load; addresses of
    // other kinds are left to the image loader.
    [[nodiscard]] static bool pictureExists(const QUrl &picture);
};

} // namespace views

#include "MapFileRule.h"

#include <QFileInfo>

namespace views {

MapFileRule::Verdict MapFileRule::judge(const valueObjects::Text &mapURL)
{
    if (mapURL.isEmpty())
        return Verdict::NoName;
    const QString name = mapURL.toString();
    // Either separator, on any platform: a name from the server must not pick a folder.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return Verdict::LeavesFolder;
    if (name.contains(QLatin1String("..")))
        return Verdict::LeavesFolder;
    // Without separators the only absolute form left is a drive prefix such as "C:map.png".
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter())
        return Verdict::LeavesFolder;
    return Verdict::Shown;
}

QUrl MapFileRule::pictureUrl(const QUrl &mapsFolder, const valueObjects::Text &mapURL)
{
    if (judge(mapURL) != Verdict::Shown)
        return {};
    QString folder = mapsFolder.toString();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QByteArray encoded = QUrl::toPercentEncoding(mapURL.toString());
    return QUrl(folder + QString::fromLatin1(encoded), QUrl::StrictMode);
}

bool MapFileRule::pictureExists(const QUrl &picture)
{
    if (picture.scheme() == QLatin1String("qrc"))
        return QFileInfo(QLatin1Char(':') + picture.path()).isFile();
    if (picture.isLocalFile())
        return QFileInfo(picture.toLocalFile()).isFile();
    return true;
}

} // namespace views

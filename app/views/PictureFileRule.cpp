#include "views/PictureFileRule.h"

#include <QFileInfo>

namespace views {

PictureFileRule::Verdict PictureFileRule::judge(const valueObjects::Text &fileName)
{
    if (fileName.isEmpty())
        return Verdict::NoName;
    const QString name = fileName.toString();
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

QUrl PictureFileRule::pictureUrl(const QUrl &pictureFolder, const valueObjects::Text &fileName)
{
    if (judge(fileName) != Verdict::Shown)
        return {};
    QString folder = pictureFolder.toString();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QByteArray encoded = QUrl::toPercentEncoding(fileName.toString());
    return QUrl(folder + QString::fromLatin1(encoded), QUrl::StrictMode);
}

bool PictureFileRule::pictureExists(const QUrl &picture)
{
    if (picture.scheme() == QLatin1String("qrc"))
        return QFileInfo(QLatin1Char(':') + picture.path()).isFile();
    if (picture.isLocalFile())
        return QFileInfo(picture.toLocalFile()).isFile();
    return true;
}

} // namespace views

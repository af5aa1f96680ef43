/*
 * Works out where a store's SQLite file lies: the store name is encoded into one file name, which
 * is joined to a folder taken from the environment or from Qt's standard paths. The folder is not
 * created here.
 */
#include "localstore/StoreLocation.h"

#include <QDir>
#include <QStandardPaths>

namespace platform {

QString StoreLocation::folder()
{
    const QString overridden = qEnvironmentVariable("TARVELO_DATA_DIR");
    if (!overridden.isEmpty())
        return QDir::cleanPath(overridden);
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString StoreLocation::fileNameFor(const QString &storeName)
{
    // No other name yields a lone percent sign, since one in a name is written as %25, so the
    // empty name keeps a file of its own.
    if (storeName.isEmpty())
        return QStringLiteral("%.sqlite");
    static const char hex[] = "0123456789ABCDEF";
    QString name;
    const QByteArray utf8 = storeName.toUtf8();
    name.reserve(utf8.size() + 7);
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9')
                           || b == '-' || b == '_';
        if (plain) {
            name += QLatin1Char(c);
        } else {
            name += QLatin1Char('%');
            name += QLatin1Char(hex[b >> 4]);
            name += QLatin1Char(hex[b & 0xF]);
        }
    }
    return name + QStringLiteral(".sqlite");
}

QString StoreLocation::filePathFor(const QString &storeName)
{
    return QDir(folder()).filePath(fileNameFor(storeName));
}

} // namespace platform

#include "services/tarvelo/ConfigurationFile.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace services::tarvelo {

QString ConfigurationFile::locate(const QStringList &arguments)
{
    const qsizetype flag = arguments.indexOf(QStringLiteral("--config"));
    if (flag >= 0 && flag + 1 < arguments.size())
        return arguments.at(flag + 1);
    for (const QString &argument : arguments)
        if (argument.startsWith(QStringLiteral("--config=")))
            return argument.mid(9);
    const QString fromEnvironment = qEnvironmentVariable("TARVELO_CONFIG");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("tarvelo/tarvelo.conf"));
}

void ConfigurationFile::load(const QStringList &arguments) { loadFile(locate(arguments)); }

void ConfigurationFile::loadFile(const QString &path)
{
    currentPath() = path;
    settings() = std::make_unique<QSettings>(path, QSettings::IniFormat);
}

QString ConfigurationFile::path() { return currentPath(); }

QString ConfigurationFile::value(const QString &key)
{
    if (!settings() || !settings()->contains(key))
        return {};
    // QSettings gives a list for a value with an unquoted comma; the texts here are prose.
    const QVariant v = settings()->value(key);
    if (v.metaType() == QMetaType::fromType<QStringList>())
        return v.toStringList().join(QStringLiteral(", "));
    return v.toString();
}

bool ConfigurationFile::contains(const QString &key) { return settings() && settings()->contains(key); }

QString &ConfigurationFile::currentPath()
{
    static QString path;
    return path;
}

std::unique_ptr<QSettings> &ConfigurationFile::settings()
{
    static std::unique_ptr<QSettings> instance;
    return instance;
}

} // namespace services::tarvelo

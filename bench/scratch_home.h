#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// A temporary home for a benchmark process: HOME (and with it the documents directory and the
// diagnostic log), the standard config and data folders and the offline store's folder all
// point into it, so a run leaves nothing behind. Made before the application object.
class ScratchHome
{
public:
    ScratchHome()
    {
        qputenv("HOME", QFile::encodeName(m_dir.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("data"))));
        qputenv("TARVELO_DATA_DIR", QFile::encodeName(storeDir()));
        QDir().mkpath(storeDir());
        QDir().mkpath(m_dir.filePath(QStringLiteral("Documents")));
    }

    [[nodiscard]] QString storeDir() const { return m_dir.filePath(QStringLiteral("store")); }
    [[nodiscard]] QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

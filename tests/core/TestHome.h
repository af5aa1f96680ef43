#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>

// Points HOME (and with it the documents directory and the diagnostic log) and the offline
// store's folder at a temporary directory, for the life of a test process. Made in main()
// before the application object, so every standard path already sees it.
class TestHome
{
public:
    TestHome()
    {
        qputenv("HOME", m_dir.path().toUtf8());
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_DOCUMENTS_DIR");
        qputenv("TARVELO_DATA_DIR", dataDir().toUtf8());
    }

    [[nodiscard]] QString path() const { return m_dir.path(); }
    [[nodiscard]] QString dataDir() const { return m_dir.filePath(QStringLiteral("data")); }
    [[nodiscard]] QString documents() const { return m_dir.filePath(QStringLiteral("Documents")); }
    // The audit's log with the default log settings.
    [[nodiscard]] QString auditLog() const { return documents() + QStringLiteral("/Tarvelo/TarveloLog.txt"); }

    [[nodiscard]] static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static bool write(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }

private:
    QTemporaryDir m_dir;
};

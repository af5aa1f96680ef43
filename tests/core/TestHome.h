#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <QStringList>

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <utility>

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

    // The bytes an offline store file holds for an entry, read through Qt's own SQLite driver
    // as another program would; nothing when the file or the entry is not there.
    [[nodiscard]] static std::optional<QByteArray> storedEntry(const QString &storeFile, const QString &entry)
    {
        std::optional<QByteArray> result;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("inspect"));
            db.setDatabaseName(storeFile);
            if (db.open()) {
                QSqlQuery q(db);
                q.prepare(QStringLiteral("SELECT bytes FROM entries WHERE name = ?"));
                q.addBindValue(entry);
                if (q.exec() && q.next())
                    result = q.value(0).toByteArray();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("inspect"));
        return result;
    }

    // main() of a test that starts copies of itself as further runs of the app: a copy started
    // with "--child ARG" runs `child` with ARG in the home it inherited; otherwise a new home is
    // made and the tests of Test (constructed with it) run there.
    template <class Test>
    static int mainWithChildren(int argc, char **argv, int (*child)(const QString &argument))
    {
        const bool isChild = argc >= 3 && qstrcmp(argv[1], "--child") == 0;
        std::optional<TestHome> home;
        if (!isChild)
            home.emplace();
        QCoreApplication app(argc, argv);
        if (isChild)
            return child(QString::fromLocal8Bit(argv[2]));
        Test test(*home);
        return QTest::qExec(&test, argc, argv);
    }

    // The program and arguments that run `program` as a user that read-only folders hold
    // back: the test's own user, or the unprivileged "nobody" when tests run as root (root
    // writes wherever it likes). Folders that user must reach need to be open to all.
    [[nodiscard]] static std::pair<QString, QStringList> unprivileged(const QString &program, const QStringList &args)
    {
        if (::geteuid() != 0)
            return {program, args};
        return {QStringLiteral("setpriv"),
                QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                            program} + args};
    }

private:
    QTemporaryDir m_dir;
};

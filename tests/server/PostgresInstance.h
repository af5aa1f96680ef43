#pragma once

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <pwd.h>
#include <unistd.h>

// A throw-away PostgreSQL server for tests: initdb in a temporary folder, listening only
// on a Unix socket in that folder, stopped when the object goes. PostgreSQL refuses to
// run as root, so under root the server runs as the unprivileged user "nobody".
class PostgresInstance
{
public:
    PostgresInstance()
    {
        // The socket path must stay short (108 bytes), so the folder lives in /tmp.
        m_dir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/tarvelo-pg-XXXXXX"));
        m_port = 20000 + int(::getpid() % 30000);
    }
    ~PostgresInstance() { stop(); }
    PostgresInstance(const PostgresInstance &) = delete;
    PostgresInstance &operator=(const PostgresInstance &) = delete;

    // Creates the cluster on first use and starts the server; waits until it accepts.
    bool start()
    {
        if (m_binDir.isEmpty() && !findBinaries())
            return false;
        if (!m_initialised) {
            if (!m_dir->isValid() || !handFolderToOwner())
                return fail(QStringLiteral("cannot prepare the temporary folder"));
            if (!runAsOwner(QStringLiteral("initdb"), { QStringLiteral("-D"), dataDir(), QStringLiteral("-U"),
                                                        QStringLiteral("tarvelo"), QStringLiteral("-A"), QStringLiteral("trust"),
                                                        QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C"),
                                                        QStringLiteral("--no-sync") }))
                return false;
            m_initialised = true;
            watchForCrash();
        }
        // Durability is no concern for a throw-away cluster: fsync off keeps the tests quick.
        const QString options = QStringLiteral("-c listen_addresses='' -k '%1' -p %2 -c fsync=off -c max_connections=200")
                                    .arg(m_dir->path())
                                    .arg(m_port);
        if (!runAsOwner(QStringLiteral("pg_ctl"), { QStringLiteral("-D"), dataDir(), QStringLiteral("-l"), m_dir->filePath(QStringLiteral("server.log")),
                                                    QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"),
                                                    QStringLiteral("-o"), options, QStringLiteral("start") }))
            return false;
        m_running = true;
        return true;
    }

    // Fast shutdown: open connections are cut, as when a database server goes down.
    bool stop()
    {
        if (!m_running)
            return true;
        m_running = false;
        return runAsOwner(QStringLiteral("pg_ctl"), { QStringLiteral("-D"), dataDir(), QStringLiteral("-m"), QStringLiteral("fast"),
                                                      QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("stop") });
    }

    bool createDatabase(const QString &name)
    {
        return run(tool(QStringLiteral("createdb")), { QStringLiteral("-h"), m_dir->path(), QStringLiteral("-p"), QString::number(m_port),
                                                       QStringLiteral("-U"), QStringLiteral("tarvelo"), name });
    }

    // The libpq URI of one database of this server.
    [[nodiscard]] QString uri(const QString &database) const
    {
        return QStringLiteral("postgresql:///") + database + QStringLiteral("?host=")
            + QString::fromLatin1(QUrl::toPercentEncoding(m_dir->path())) + QStringLiteral("&port=")
            + QString::number(m_port) + QStringLiteral("&user=tarvelo");
    }

    // The server's socket file, for a relay that clients reach instead.
    [[nodiscard]] QString socketPath() const { return m_dir->filePath(QStringLiteral(".s.PGSQL.%1").arg(m_port)); }

    [[nodiscard]] QString error() const { return m_error; }

private:
    [[nodiscard]] QString dataDir() const { return m_dir->filePath(QStringLiteral("data")); }
    [[nodiscard]] QString tool(const QString &name) const { return m_binDir + QLatin1Char('/') + name; }

    bool fail(const QString &message)
    {
        m_error = message;
        return false;
    }

    // Debian keeps the server's programs in /usr/lib/postgresql/VERSION/bin, off PATH.
    bool findBinaries()
    {
        const auto complete = [](const QString &dir) {
            for (const char *name : { "initdb", "pg_ctl", "createdb" }) {
                if (!QFileInfo::exists(dir + QLatin1Char('/') + QLatin1String(name)))
                    return false;
            }
            return true;
        };
        // A link on PATH leads to the folder that holds the rest.
        const QString onPath = QFileInfo(QStandardPaths::findExecutable(QStringLiteral("pg_ctl"))).canonicalFilePath();
        if (!onPath.isEmpty() && complete(QFileInfo(onPath).path())) {
            m_binDir = QFileInfo(onPath).path();
            return true;
        }
        QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCollator numeric;
        numeric.setNumericMode(true);
        std::sort(versions.begin(), versions.end(), [&](const QString &a, const QString &b) { return numeric.compare(a, b) > 0; });
        for (const QString &v : versions) {
            const QString dir = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(v);
            if (complete(dir)) {
                m_binDir = dir;
                return true;
            }
        }
        return fail(QStringLiteral("initdb and pg_ctl not found (scripts/deps.sh installs postgresql)"));
    }

    // A test that crashes skips the destructor; a small watcher then stops the server
    // and removes the folder once this process is gone, so nothing is left running.
    void watchForCrash()
    {
        QStringList stop { tool(QStringLiteral("pg_ctl")), QStringLiteral("-D"), dataDir(), QStringLiteral("-m"),
                           QStringLiteral("immediate"), QStringLiteral("stop") };
        if (::geteuid() == 0) {
            stop = QStringList { QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(m_ownerUid),
                                 QStringLiteral("--regid=%1").arg(m_ownerGid), QStringLiteral("--clear-groups"),
                                 QStringLiteral("--") }
                + stop;
        }
        // "$1" is the folder, the remaining words the stop command: no path is parsed by the shell.
        const QString script = QStringLiteral("while kill -0 %1 2>/dev/null; do sleep 1; done; "
                                              "dir=$1; shift; [ -d \"$dir\" ] || exit 0; "
                                              "\"$@\" >/dev/null 2>&1; rm -rf \"$dir\"")
                                   .arg(::getpid());
        QStringList args { QStringLiteral("-c"), script, QStringLiteral("watch-postgres"), m_dir->path() };
        args += stop;
        QProcess::startDetached(QStringLiteral("sh"), args);
    }

    bool handFolderToOwner()
    {
        if (::geteuid() != 0)
            return true;
        const passwd *nobody = ::getpwnam("nobody");
        if (!nobody)
            return false;
        m_ownerUid = nobody->pw_uid;
        m_ownerGid = nobody->pw_gid;
        return ::chown(m_dir->path().toLocal8Bit().constData(), m_ownerUid, m_ownerGid) == 0;
    }

    bool runAsOwner(const QString &name, const QStringList &args)
    {
        if (::geteuid() != 0)
            return run(tool(name), args);
        QStringList all { QStringLiteral("--reuid=%1").arg(m_ownerUid), QStringLiteral("--regid=%1").arg(m_ownerGid),
                          QStringLiteral("--clear-groups"), QStringLiteral("--"), tool(name) };
        all += args;
        return run(QStringLiteral("setpriv"), all);
    }

    bool run(const QString &program, const QStringList &args)
    {
        QProcess p;
        p.setWorkingDirectory(m_dir->path());
        p.start(program, args);
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            return fail(program + QLatin1Char(' ') + args.join(QLatin1Char(' ')) + QStringLiteral(": ")
                        + QString::fromLocal8Bit(p.readAllStandardError()));
        }
        return true;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_binDir;
    QString m_error;
    int m_port = 0;
    uid_t m_ownerUid = 0;
    gid_t m_ownerGid = 0;
    bool m_initialised = false;
    bool m_running = false;
};

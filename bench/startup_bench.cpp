// The app's start-up, measured from inside the real app (tarvelo-tour --measure) against the
// real reference server, for trees of 1,000, 10,000 and 100,000 comments, beside the floors
// measured in the same run: a fresh process that reads the stored entry with SQLite and parses
// it with simdjson, and one SQLite row write of the same bytes. Linux only.
//
// Usage: startup-bench [--quick]   (--quick: one run per figure instead of the median of three)

#include "tree_generator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>

#include <simdjson.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::optional<std::string> storedEntry(const QString &storeFile)
{
    sqlite3 *db = nullptr;
    std::optional<std::string> out;
    if (sqlite3_open_v2(QFile::encodeName(storeFile).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT bytes FROM entries WHERE name = 'BirdData'", -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            out = std::string(static_cast<const char *>(sqlite3_column_blob(st, 0)), std::size_t(sqlite3_column_bytes(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

// The read floor, run in a fresh process: the stored entry through SQLite, then simdjson's DOM.
int floorRead(const char *storeFile)
{
    const auto bytes = storedEntry(QString::fromLocal8Bit(storeFile));
    if (!bytes)
        return 1;
    simdjson::dom::parser parser;
    simdjson::padded_string padded(*bytes);
    return parser.parse(padded).error() ? 1 : 0;
}

// The write floor: one row of the same bytes, with the store's journal settings.
double floorWriteMs(const QString &path, const std::string &bytes)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS entries (name TEXT PRIMARY KEY, bytes TEXT)", nullptr, nullptr, nullptr);
    QElapsedTimer t;
    t.start();
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO entries (name, bytes) VALUES ('BirdData', ?1)", -1, &st, nullptr);
    sqlite3_bind_text64(st, 1, bytes.data(), bytes.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_step(st);
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    sqlite3_close(db);
    return ms;
}

// One run of the app: every "measure NAME VALUE" line it printed, plus "spawn-to-NAME" for each
// milestone line (milliseconds from starting the process to reading the line).
std::map<std::string, double> runApp(const QString &config, const QString &home, const QString &dataDir)
{
    std::map<std::string, double> out;
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    env.insert(QStringLiteral("TARVELO_DATA_DIR"), dataDir);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    app.start(QStringLiteral(TARVELO_PROBE_BIN), {QStringLiteral("--measure"), QStringLiteral("--config"), config});
    QByteArray pending;
    while (app.state() != QProcess::NotRunning || app.bytesAvailable() > 0) {
        if (!app.waitForReadyRead(60000) && app.state() != QProcess::NotRunning && !app.bytesAvailable()) {
            std::fprintf(stderr, "startup-bench: the app went quiet; stopping it\n");
            app.kill();
            break;
        }
        pending += app.readAllStandardOutput();
        for (qsizetype nl; (nl = pending.indexOf('\n')) >= 0; pending.remove(0, nl + 1)) {
            const QList<QByteArray> parts = pending.left(nl).split(' ');
            if (parts.size() != 3 || parts[0] != "measure")
                continue;
            out[parts[1].toStdString()] = parts[2].toDouble();
            if (parts[1].endsWith("-ms") && !parts[1].startsWith("tap") && parts[1] != "longest-stall-ms")
                out["spawn-to-" + parts[1].toStdString()] = double(clock.nsecsElapsed()) / 1e6;
        }
    }
    app.waitForFinished(10000);
    return out;
}

class Server
{
public:
    Server(const QString &dir, const bench::TreeShape &shape) : m_db(QDir(dir).filePath(QStringLiteral("server.db")))
    {
        run({QStringLiteral("generate"), QStringLiteral("--db"), m_db, QStringLiteral("--countries"),
             QString::number(shape.countries), QStringLiteral("--sites"), QString::number(shape.sitesPerCountry),
             QStringLiteral("--comments"), QString::number(shape.commentsPerSite)});
        m_session = QString::fromLatin1(run({QStringLiteral("add-account"), QStringLiteral("--db"), m_db,
                                             QStringLiteral("--user"), QStringLiteral("1")}).trimmed());
        m_process.start(QStringLiteral(TARVELO_SERVER_BIN),
                        {QStringLiteral("serve"), QStringLiteral("--db"), m_db, QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
        QByteArray line;
        while (!line.contains('\n') && m_process.waitForReadyRead(20000))
            line += m_process.readAllStandardOutput();
        m_port = line.mid(line.lastIndexOf(':') + 1).trimmed().toInt();
    }
    ~Server()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }
    [[nodiscard]] bool ok() const { return m_port > 0 && !m_session.isEmpty(); }
    [[nodiscard]] QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    [[nodiscard]] const QString &session() const { return m_session; }

    // The answer's plain JSON size.
    qint64 jsonBytes()
    {
        QNetworkAccessManager nam;
        QUrl url(base() + QStringLiteral("/countries"));
        url.setQuery(QStringLiteral("id=1&sessionId=") + m_session);
        QNetworkRequest request(url);
        request.setRawHeader("Accept-Encoding", "identity");
        QNetworkReply *reply = nam.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const qint64 size = reply->readAll().size();
        reply->deleteLater();
        return size;
    }

private:
    static QByteArray run(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral(TARVELO_SERVER_BIN), args);
        p.waitForFinished(120000);
        return p.readAllStandardOutput();
    }
    QString m_db;
    QString m_session;
    QProcess m_process;
    int m_port = 0;
};

QString writeConfig(const QString &dir, const QString &name, const QString &base, const QString &session)
{
    const QString path = QDir(dir).filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(QStringLiteral("DataServiceBaseUrl=%1\nApiServer=%1/gateway.php\nUserID=1\nSessionID=%2\n"
                               "FacebookAppID=0\nBirderFacebookID=0\n")
                    .arg(base, session)
                    .toUtf8());
    return path;
}

struct Figures {
    long long comments = 0;
    double jsonPerComment = 0;
    double offlineMs = 0, floorReadMs = 0, onlineFullMs = 0, online304Ms = 0, floorWriteMs = 0;
    double stallFullMs = 0, stall304Ms = 0, tapFrameMs = 0, tapFilledMs = 0, infoFrameMs = 0, infoFilledMs = 0;
    double steadyRss = 0, peakRss = 0; // bytes
};

Figures measure(const bench::TreeShape &shape, int runs, const char *self)
{
    Figures f;
    f.comments = shape.comments();
    QTemporaryDir dir;
    Server server(dir.path(), shape);
    if (!server.ok()) {
        std::fprintf(stderr, "startup-bench: the server did not start\n");
        return f;
    }
    f.jsonPerComment = double(server.jsonBytes()) / double(f.comments);
    const QString home = dir.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    QFile::setPermissions(home, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString online = writeConfig(dir.path(), QStringLiteral("online.conf"), server.base(), server.session());
    const QString offline = writeConfig(dir.path(), QStringLiteral("offline.conf"), QStringLiteral("http://127.0.0.1:1"),
                                        server.session());

    std::vector<double> offlineMs, floorRead, full, notModified, floorWrite, stallFull, stall304, tapFrame, tapFilled, infoFrame,
        infoFilled, steady, peak;
    for (int r = 0; r < runs; ++r) {
        const QString data = dir.filePath(QStringLiteral("data%1").arg(r));
        auto a = runApp(online, home, data); // nothing stored: the whole tree
        full.push_back(a["spawn-to-answered-ms"]);
        stallFull.push_back(a["longest-stall-ms"]);
        steady.push_back(a["rss-end"]);
        peak.push_back(a["peak-rss-end"]);
        auto b = runApp(online, home, data); // the same tree stored: "not modified"
        notModified.push_back(b["spawn-to-answered-ms"]);
        stall304.push_back(b["longest-stall-ms"]);
        auto c = runApp(offline, home, data); // no server: the stored tree
        offlineMs.push_back(c["spawn-to-countries-filled-ms"]);
        tapFrame.push_back(c["tap-first-frame-ms"]);
        tapFilled.push_back(c["tap-sites-filled-ms"]);
        infoFrame.push_back(c["tap-info-first-frame-ms"]);
        infoFilled.push_back(c["tap-info-filled-ms"]);

        const QString storeFile = QDir(data).filePath(QStringLiteral("Tarvelo2.sqlite"));
        QElapsedTimer t;
        t.start();
        QProcess::execute(QString::fromLocal8Bit(self), {QStringLiteral("--floor-read"), storeFile});
        floorRead.push_back(double(t.nsecsElapsed()) / 1e6);
        if (const auto bytes = storedEntry(storeFile))
            floorWrite.push_back(floorWriteMs(dir.filePath(QStringLiteral("floor%1.sqlite").arg(r)), *bytes));
    }
    f.offlineMs = median(offlineMs);
    f.floorReadMs = median(floorRead);
    f.onlineFullMs = median(full);
    f.online304Ms = median(notModified);
    f.floorWriteMs = median(floorWrite);
    f.stallFullMs = median(stallFull);
    f.stall304Ms = median(stall304);
    f.tapFrameMs = median(tapFrame);
    f.tapFilledMs = median(tapFilled);
    f.infoFrameMs = median(infoFrame);
    f.infoFilledMs = median(infoFilled);
    f.steadyRss = median(steady);
    f.peakRss = median(peak);
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--floor-read") == 0)
        return floorRead(argv[2]);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    QCoreApplication app(argc, argv);
    const int runs = quick ? 1 : 3;

    // Memory per comment is counted above a one-comment tree, so the app's own footprint
    // (Qt, QML, art) drops out.
    const Figures base = measure({1, 1, 1, 1}, runs, argv[0]);
    std::printf("times in ms (%s); x = ratio to the floor beside it; RSS per comment above a one-comment tree, "
                "and as a multiple of the JSON per comment\n\n",
                quick ? "one run each" : "medians of 3");
    std::printf("%8s %6s | %8s %8s %5s | %8s %8s %8s | %8s %8s | %9s %9s | %10s %9s | %9s %9s\n", "comments", "JSON B",
                "offline", "floor", "x", "online", "304", "1 row", "stall", "stall304", "tap frame", "tap fill", "info frame",
                "info fill", "steady B", "peak B");
    const bench::TreeShape shapes[] = {{10, 10, 10, 1}, {10, 100, 10, 1}, {10, 100, 100, 1}};
    for (const bench::TreeShape &shape : shapes) {
        const Figures f = measure(shape, runs, argv[0]);
        const double steady = (f.steadyRss - base.steadyRss) / double(f.comments);
        const double peak = (f.peakRss - base.peakRss) / double(f.comments);
        std::printf("%8lld %6.0f | %8.1f %8.1f %5.2f | %8.1f %8.1f %8.1f | %8.1f %8.1f | %9.1f %9.1f | %10.1f %9.1f | %4.0f "
                    "%4.2fx %4.0f %4.2fx\n",
                    f.comments, f.jsonPerComment, f.offlineMs, f.floorReadMs, f.offlineMs / f.floorReadMs, f.onlineFullMs,
                    f.online304Ms, f.floorWriteMs, f.stallFullMs, f.stall304Ms, f.tapFrameMs, f.tapFilledMs, f.infoFrameMs,
                    f.infoFilledMs, steady, steady / f.jsonPerComment, peak, peak / f.jsonPerComment);
        std::fflush(stdout);
    }
    return 0;
}

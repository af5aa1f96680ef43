// What a change costs at community scale: for trees of 1,000, 100,000 and 1,000,000 comments
// (3,000,000 with --3m) served by the real tarvelo-server, one table of figures, each beside
// its floor measured in the same run:
//   - bytes on the wire for an unchanged sync (If-None-Match: 304) and after one new site
//     (since=<ETag>: a changes answer where the server has one, else the whole tree) beside
//     the full answer (gzip and identity);
//   - sites.createSite calls per second from 4 gateway clients beside the store's own rate
//     (store-create-bench), and one create's latency with the server on cores 0 and 1 beside
//     the store's own time for one create on those cores;
//   - a create's answer to a completed tarvelo-sync run that counts the new site (measured
//     from outside: the app has no milestone for "new entry listed") beside a sync run with
//     nothing new;
//   - the first full sync (tarvelo-sync, empty store) beside simdjson's parse of the same bytes;
//   - the app's offline start to a filled Countries list (tarvelo-tour --measure) and its steady and
//     peak resident memory beside the 1,000-comment tree's, memory also as growth per byte of
//     JSON growth;
//   - one SQLite row write of the full answer's bytes (a floor).
// Slowness never fails the run: a figure that could not be taken prints as "-". Linux only.
//
// Usage: scale-bench [--quick] [--3m] [--cache DIR]
//   --quick      one run per figure and short rate windows (every row still measured)
//   --3m         adds a tree of 3,000,000 comments
//   --cache DIR  keeps the generated databases in DIR and reuses them in later runs

#include "blocking_http.h"
#include "gateway_call.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <simdjson.h>
#include <sqlite3.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
// Generous limits: at millions of comments a create or a first answer takes seconds, and a
// slow figure is still a figure.
constexpr std::chrono::milliseconds kHttpLimit { 600000 };
constexpr int kToolLimitMs = 900000;

struct Settings {
    bool quick = false;
    int runs = 3;              // per figure; the median is printed
    double rateSeconds = 5;    // window of the create rates
    int latencyCreates = 9;    // timed creates on the pinned server
    int rateClients = 4;
};

struct Tree {
    const char *label;
    int countries;
    int sitesPerCountry;
    int commentsPerSite;
    [[nodiscard]] long long comments() const { return 1LL * countries * sitesPerCountry * commentsPerSite; }
};

struct Figures {
    double identityBytes = kNone, gzipBytes = kNone;
    double fullWire = kNone, notModifiedWire = kNone, afterSiteWire = kNone;
    char afterSiteKind = '?'; // '=' not modified, 'c' changes answer, 't' whole tree
    double gatewayRate = kNone, storeRate = kNone;
    double createMs = kNone, storeCreateMs = kNone;
    double listedMs = kNone, nothingNewSyncMs = kNone;
    double appListedMs = kNone, appCreateCallMs = kNone;
    double firstSyncMs = kNone, parseMs = kNone;
    double offlineMs = kNone, steadyRss = kNone, peakRss = kNone;
    double rowWriteMs = kNone;
};

void progress(const char *format, const std::string &what)
{
    std::fprintf(stderr, "scale-bench: ");
    std::fprintf(stderr, format, what.c_str());
    std::fputc('\n', stderr);
}

double median(std::vector<double> v)
{
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return std::isnan(x); }), v.end());
    if (v.empty())
        return kNone;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    double ms = kNone;
};

// A program run to its end (or killed at the limit), its standard output kept.
ToolRun runTool(const QString &program, const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    ToolRun run;
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto start = Clock::now();
    p.start(program, args);
    if (!p.waitForFinished(kToolLimitMs)) {
        std::fprintf(stderr, "scale-bench: %s did not finish; stopped\n", qPrintable(program));
        p.kill();
        p.waitForFinished(10000);
        return run;
    }
    run.ms = msSince(start);
    run.out = p.readAllStandardOutput();
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return run;
}

ToolRun serverTool(const QStringList &args) { return runTool(QStringLiteral(TARVELO_SERVER_BIN), args); }

// The program and arguments that run a command on cores 0 and 1 only.
std::pair<QString, QStringList> onTwoCores(const QString &program, QStringList args)
{
    args.prepend(program);
    args.prepend(QStringLiteral("0,1"));
    args.prepend(QStringLiteral("-c"));
    return {QStringLiteral("taskset"), args};
}

// A tarvelo-server serving one database on a free loopback port until destroyed; its output
// goes to files so a full pipe can never stall it.
class ServerProcess
{
public:
    ServerProcess(const QString &db, const QString &logBase, bool pinned)
    {
        QStringList args {QStringLiteral("serve"), QStringLiteral("--db"), db, QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")};
        QString program = QStringLiteral(TARVELO_SERVER_BIN);
        if (pinned) {
            // Its default thread count follows the machine's cores, not the affinity mask.
            args << QStringLiteral("--threads") << QStringLiteral("2");
            std::tie(program, args) = onTwoCores(program, args);
        }
        const QString out = logBase + QStringLiteral(".out");
        m_process.setStandardOutputFile(out);
        m_process.setStandardErrorFile(logBase + QStringLiteral(".log"));
        m_process.start(program, args);
        if (!m_process.waitForStarted(10000))
            return;
        for (int i = 0; i < 1200 && m_port == 0 && m_process.state() == QProcess::Running; ++i) {
            QFile f(out);
            if (f.open(QIODevice::ReadOnly)) {
                const QByteArray text = f.readAll();
                const qsizetype at = text.indexOf("listening on ");
                const qsizetype end = text.indexOf('\n', at);
                if (at >= 0 && end > at)
                    m_port = text.mid(text.lastIndexOf(':', end) + 1, end - text.lastIndexOf(':', end) - 1).toInt();
            }
            if (m_port == 0)
                QThread::msleep(50);
        }
        if (m_port == 0)
            std::fprintf(stderr, "scale-bench: the server did not start (see %s.log)\n", qPrintable(logBase));
    }
    ~ServerProcess()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(30000)) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    [[nodiscard]] int port() const { return m_port; }

private:
    QProcess m_process;
    int m_port = 0;
};

// The text and first bytes of a body, gzip undone when it came gzipped.
std::string bodyStart(const bench::HttpAnswer &answer, std::size_t bytes)
{
    if (answer.header("Content-Encoding").find("gzip") == std::string::npos)
        return answer.body.substr(0, bytes);
    std::string out(bytes, '\0');
    z_stream z {};
    if (inflateInit2(&z, 15 + 32) != Z_OK)
        return {};
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(answer.body.data()));
    z.avail_in = static_cast<uInt>(std::min<std::size_t>(answer.body.size(), 1u << 30));
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = static_cast<uInt>(bytes);
    inflate(&z, Z_SYNC_FLUSH);
    out.resize(bytes - z.avail_out);
    inflateEnd(&z);
    return out;
}

char answerKind(const bench::HttpAnswer &answer)
{
    if (answer.status == 304)
        return '=';
    if (answer.status != 200)
        return '?';
    const std::string start = bodyStart(answer, 64);
    const auto first = start.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return '?';
    return start[first] == '{' ? 'c' : start[first] == '[' ? 't' : '?';
}

// simdjson's DOM parse of the bytes, the parser's allocation included.
double parseMs(const std::string &bytes)
{
    const simdjson::padded_string padded(bytes);
    const auto start = Clock::now();
    simdjson::dom::parser parser;
    const bool ok = !parser.parse(padded).error();
    const double ms = msSince(start);
    return ok ? ms : kNone;
}

// One row of the bytes into a fresh SQLite file, with the offline store's journal settings.
double rowWriteMs(const QString &path, const std::string &bytes)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return kNone;
    }
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "CREATE TABLE entries (name TEXT PRIMARY KEY, bytes TEXT)", nullptr, nullptr, nullptr);
    const auto start = Clock::now();
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO entries (name, bytes) VALUES ('BirdData', ?1)", -1, &st, nullptr);
    sqlite3_bind_text64(st, 1, bytes.data(), bytes.size(), SQLITE_STATIC, SQLITE_UTF8);
    const bool ok = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    const bool committed = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    const double ms = msSince(start);
    sqlite3_close(db);
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    return ok && committed ? ms : kNone;
}

// What a client of the app's kind (tarvelo-sync, the app) needs: a home, a data folder and a
// configuration naming the server.
class ClientSetup
{
public:
    ClientSetup(const QString &dir, int port, const QString &session) : m_dir(dir)
    {
        const QString home = QDir(dir).filePath(QStringLiteral("home"));
        QDir().mkpath(home);
        QFile::setPermissions(home, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("HOME"), home);
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_env.remove(QStringLiteral("TARVELO_CONFIG"));
        m_online = writeConfig(QStringLiteral("online.conf"), QStringLiteral("http://127.0.0.1:%1").arg(port), session);
        // Nothing listens on port 1: the answer fails at once and the stored tree is shown.
        m_offline = writeConfig(QStringLiteral("offline.conf"), QStringLiteral("http://127.0.0.1:1"), session);
    }

    [[nodiscard]] QProcessEnvironment env(const QString &dataDir) const
    {
        QProcessEnvironment env = m_env;
        env.insert(QStringLiteral("TARVELO_DATA_DIR"), dataDir);
        return env;
    }
    [[nodiscard]] const QString &online() const { return m_online; }
    [[nodiscard]] const QString &offline() const { return m_offline; }

private:
    QString writeConfig(const QString &name, const QString &base, const QString &session) const
    {
        const QString path = QDir(m_dir).filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(QStringLiteral("DataServiceBaseUrl=%1\nApiServer=%1/gateway.php\nUserID=1\nSessionID=%2\n"
                                   "FacebookAppID=0\nBirderFacebookID=0\n")
                        .arg(base, session)
                        .toUtf8());
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return path;
    }

    QString m_dir;
    QProcessEnvironment m_env;
    QString m_online, m_offline;
};

struct SyncRun {
    bool ok = false;
    double ms = kNone;
    long long sites = -1;
};

// One tarvelo-sync run: its time from start to exit and the sites its line counts.
SyncRun runSync(const ClientSetup &client, const QString &dataDir)
{
    SyncRun sync;
    const ToolRun run = runTool(QStringLiteral(TARVELO_SYNC_BIN), {QStringLiteral("--config"), client.online()}, client.env(dataDir));
    const QList<QByteArray> words = run.out.trimmed().split(' ');
    // "synchronised: C countries, S sites, N comments"
    if (run.exitCode != 0 || words.size() != 7 || words[0] != "synchronised:")
        return sync;
    sync.ok = true;
    sync.ms = run.ms;
    sync.sites = words[3].toLongLong();
    return sync;
}

// The app started offline with the stored tree: every "measure NAME VALUE" it printed, plus
// "spawn-to-NAME" for each milestone (ms from starting the process to reading the line).
std::map<std::string, double> runOfflineApp(const ClientSetup &client, const QString &dataDir)
{
    std::map<std::string, double> out;
    QProcess app;
    QProcessEnvironment env = client.env(dataDir);
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto start = Clock::now();
    app.start(QStringLiteral(TARVELO_PROBE_BIN), {QStringLiteral("--measure"), QStringLiteral("--config"), client.offline()});
    QByteArray pending;
    while (app.state() != QProcess::NotRunning || app.bytesAvailable() > 0) {
        if (!app.waitForReadyRead(120000) && app.state() != QProcess::NotRunning && !app.bytesAvailable()) {
            std::fputs("scale-bench: the app went quiet; stopping it\n", stderr);
            app.kill();
            break;
        }
        pending += app.readAllStandardOutput();
        for (qsizetype nl; (nl = pending.indexOf('\n')) >= 0; pending.remove(0, nl + 1)) {
            const QList<QByteArray> parts = pending.left(nl).split(' ');
            if (parts.size() != 3 || parts[0] != "measure")
                continue;
            out[parts[1].toStdString()] = parts[2].toDouble();
            out["spawn-to-" + parts[1].toStdString()] = msSince(start);
        }
    }
    app.waitForFinished(10000);
    return out;
}

double valueOr(const std::map<std::string, double> &m, const std::string &key)
{
    const auto it = m.find(key);
    return it == m.end() ? kNone : it->second;
}

std::string countriesTarget(const std::string &session)
{
    return "/countries?id=1&sessionId=" + bench::percentEncoded(session);
}

// One accepted create through the gateway; its time in ms, or none when refused or unanswered.
double createOnce(bench::BlockingHttp &http, const std::string &session, int n)
{
    const std::string call = bench::createSiteCall(session, "1", "Scale bench site " + std::to_string(n), 1);
    const auto start = Clock::now();
    const bench::HttpAnswer answer = http.post("/gateway.php", "application/x-amf", call);
    const double ms = msSince(start);
    return answer.status == 200 && bench::gatewayAccepted(answer.body) ? ms : kNone;
}

// Accepted creates per second from `clients` keep-alive clients, each sending its next call
// once the last is answered, for `seconds`; calls still running at the end are waited for and
// their time counted.
double gatewayRate(int port, const std::string &session, int clients, double seconds)
{
    std::atomic<long> accepted { 0 }, refused { 0 };
    const auto start = Clock::now();
    const auto until = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            bench::BlockingHttp http(port, kHttpLimit);
            for (int n = 0; Clock::now() < until; ++n)
                (std::isnan(createOnce(http, session, c * 1000000 + n)) ? refused : accepted)++;
        });
    }
    for (std::thread &t : threads)
        t.join();
    const double elapsed = msSince(start) / 1000;
    if (refused.load() > 0)
        std::fprintf(stderr, "scale-bench: %ld creates refused or unanswered\n", refused.load());
    return accepted.load() > 0 ? double(accepted.load()) / elapsed : kNone;
}

// store-create-bench's creates per second on a fresh copy of the database.
double storeRate(const QString &pristine, const QString &copy, int threads, double seconds, bool pinned)
{
    QFile::remove(copy);
    if (!QFile::copy(pristine, copy))
        return kNone;
    QString program = QStringLiteral(TARVELO_STORE_BENCH_BIN);
    QStringList args {copy, QString::number(threads), QString::number(seconds)};
    if (pinned)
        std::tie(program, args) = onTwoCores(program, args);
    const ToolRun run = runTool(program, args);
    QFile::remove(copy);
    QFile::remove(copy + QStringLiteral("-wal"));
    QFile::remove(copy + QStringLiteral("-shm"));
    bool ok = false;
    const double rate = run.out.trimmed().toDouble(&ok);
    return run.exitCode == 0 && ok && rate > 0 ? rate : kNone;
}

// A working copy of the generated database with an account; its session id.
QString accountCopy(const QString &pristine, const QString &copy)
{
    QFile::remove(copy);
    if (!QFile::copy(pristine, copy))
        return {};
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const ToolRun run = serverTool({QStringLiteral("add-account"), QStringLiteral("--db"), copy, QStringLiteral("--user"), QStringLiteral("1")});
    return run.exitCode == 0 ? QString::fromLatin1(run.out.trimmed()) : QString();
}

void removeDatabase(const QString &path)
{
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// The generated database of a tree, made once (and kept in the cache folder when given).
QString pristineDatabase(const Tree &tree, const QString &folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("tree-%1x%2x%3.db")
                                                   .arg(tree.countries)
                                                   .arg(tree.sitesPerCountry)
                                                   .arg(tree.commentsPerSite));
    if (QFile::exists(path))
        return path;
    progress("generating the %s tree", tree.label);
    const QString partial = path + QStringLiteral(".partial");
    removeDatabase(partial);
    const ToolRun run = serverTool({QStringLiteral("generate"), QStringLiteral("--db"), partial, QStringLiteral("--countries"),
                                    QString::number(tree.countries), QStringLiteral("--sites"), QString::number(tree.sitesPerCountry),
                                    QStringLiteral("--comments"), QString::number(tree.commentsPerSite)});
    QFile::remove(partial + QStringLiteral("-wal"));
    QFile::remove(partial + QStringLiteral("-shm"));
    if (run.exitCode != 0 || !QFile::rename(partial, path)) {
        removeDatabase(partial);
        return {};
    }
    return path;
}

// The whole-answer figures, and one new site seen by a client that holds the tree before it.
void measureWire(int port, const std::string &session, const Settings &settings, const QString &dir, Figures &f)
{
    bench::BlockingHttp http(port, kHttpLimit);
    const std::string countries = countriesTarget(session);
    std::string identity;
    {
        bench::HttpAnswer plain = http.get(countries, {{"Accept-Encoding", "identity"}});
        if (plain.status == 200) {
            identity = std::move(plain.body);
            f.identityBytes = double(identity.size());
        }
    }
    const bench::HttpAnswer full = http.get(countries, {{"Accept-Encoding", "gzip"}});
    const std::string tag = full.header("ETag");
    if (full.status == 200) {
        f.fullWire = double(full.wireBytes);
        f.gzipBytes = double(full.body.size());
    }
    if (!tag.empty()) {
        const bench::HttpAnswer same = http.get(countries, {{"Accept-Encoding", "gzip"}, {"If-None-Match", tag}});
        if (same.status == 304)
            f.notModifiedWire = double(same.wireBytes);
        if (!std::isnan(createOnce(http, session, 0))) {
            const bench::HttpAnswer after = http.get(countries + "&since=" + bench::percentEncoded(tag),
                                                     {{"Accept-Encoding", "gzip"}, {"If-None-Match", tag}});
            f.afterSiteKind = answerKind(after);
            if (after.status == 200 || after.status == 304)
                f.afterSiteWire = double(after.wireBytes);
        }
    }
    if (identity.empty())
        return;
    std::vector<double> parses, writes;
    for (int r = 0; r < settings.runs; ++r) {
        parses.push_back(parseMs(identity));
        writes.push_back(rowWriteMs(QDir(dir).filePath(QStringLiteral("row-floor.sqlite")), identity));
    }
    f.parseMs = median(parses);
    f.rowWriteMs = median(writes);
}

Figures measure(const Tree &tree, const Settings &settings, const QString &cache, const QString &work)
{
    Figures f;
    const QString pristine = pristineDatabase(tree, cache);
    if (pristine.isEmpty()) {
        std::fprintf(stderr, "scale-bench: the %s tree could not be generated\n", tree.label);
        return f;
    }
    QDir(work).mkpath(QString::fromLatin1(tree.label));
    const QString dir = QDir(work).filePath(QString::fromLatin1(tree.label));
    const auto path = [&](const char *name) { return QDir(dir).filePath(QString::fromLatin1(name)); };

    {
        const QString db = path("server.db");
        const QString session = accountCopy(pristine, db);
        ServerProcess server(db, path("server"), false);
        if (server.port() > 0 && !session.isEmpty()) {
            const std::string sessionText = session.toStdString();
            progress("%s: answer bytes and floors", tree.label);
            measureWire(server.port(), sessionText, settings, dir, f);

            const ClientSetup client(dir, server.port(), session);
            progress("%s: first full sync", tree.label);
            std::vector<double> first;
            QString stored;
            long long sites = -1;
            for (int r = 0; r < settings.runs; ++r) {
                if (!stored.isEmpty())
                    QDir(stored).removeRecursively();
                stored = QDir(dir).filePath(QStringLiteral("data%1").arg(r));
                const SyncRun sync = runSync(client, stored);
                first.push_back(sync.ms);
                sites = sync.sites;
            }
            f.firstSyncMs = median(first);

            // Without a stored tree the offline start would wait for a list that never fills.
            if (sites >= 0)
                progress("%s: a sync with nothing new, the offline start", tree.label);
            else
                std::fprintf(stderr, "scale-bench: %s: nothing stored; no offline start or listing\n", tree.label);
            std::vector<double> nothingNew, offline, steady, peak;
            for (int r = 0; r < settings.runs && sites >= 0; ++r) {
                nothingNew.push_back(runSync(client, stored).ms);
                const auto app = runOfflineApp(client, stored);
                offline.push_back(valueOr(app, "spawn-to-countries-filled-ms"));
                steady.push_back(valueOr(app, "rss-end"));
                peak.push_back(valueOr(app, "peak-rss-end"));
            }
            f.nothingNewSyncMs = median(nothingNew);
            f.offlineMs = median(offline);
            f.steadyRss = median(steady);
            f.peakRss = median(peak);

            progress("%s: a create until tarvelo-sync lists it", tree.label);
            std::vector<double> listed;
            bench::BlockingHttp http(server.port(), kHttpLimit);
            for (int r = 0; r < settings.runs && sites >= 0; ++r) {
                if (std::isnan(createOnce(http, sessionText, 100 + r)))
                    continue;
                const auto answered = Clock::now();
                // A server that answers the create before every reader sees it takes more runs.
                for (int attempt = 0; attempt < 10; ++attempt) {
                    const SyncRun sync = runSync(client, stored);
                    if (!sync.ok)
                        break;
                    if (sync.sites > sites) {
                        listed.push_back(msSince(answered));
                        sites = sync.sites;
                        break;
                    }
                }
            }
            f.listedMs = median(listed);

            progress("%s: a create until the app's own refresh lists it", tree.label);
            if (sites >= 0) {
                const ToolRun run = runTool(QStringLiteral(TARVELO_ENTRY_LISTED_BIN),
                                            {QStringLiteral("--config"), client.online(), QStringLiteral("--rounds"),
                                             QString::number(std::max(3, settings.runs))},
                                            client.env(stored));
                std::vector<double> appListed, appCall;
                for (const QByteArray &line : run.out.split('\n')) {
                    const QList<QByteArray> words = line.split(' ');
                    if (words.size() == 3 && words[0] == "measure" && words[1] == "entry-listed-ms")
                        appListed.push_back(words[2].toDouble());
                    if (words.size() == 3 && words[0] == "measure" && words[1] == "create-call-ms")
                        appCall.push_back(words[2].toDouble());
                }
                f.appListedMs = median(appListed);
                f.appCreateCallMs = median(appCall);
            }
            QDir(stored).removeRecursively();

            progress("%s: createSite calls per second", tree.label);
            std::vector<double> rates;
            for (int r = 0; r < settings.runs; ++r)
                rates.push_back(gatewayRate(server.port(), sessionText, settings.rateClients, settings.rateSeconds));
            f.gatewayRate = median(rates);
        }
        if (session.isEmpty())
            std::fprintf(stderr, "scale-bench: no account could be made in the %s tree\n", tree.label);
    }
    removeDatabase(path("server.db"));

    progress("%s: the store's own creates", tree.label);
    std::vector<double> store4, store1;
    for (int r = 0; r < settings.runs; ++r) {
        store4.push_back(storeRate(pristine, path("store.db"), settings.rateClients, settings.rateSeconds, false));
        store1.push_back(storeRate(pristine, path("store.db"), 1, settings.rateSeconds, true));
    }
    f.storeRate = median(store4);
    const double oneThread = median(store1);
    f.storeCreateMs = oneThread > 0 ? 1000 / oneThread : kNone;

    progress("%s: one create on a server pinned to cores 0 and 1", tree.label);
    {
        const QString db = path("pinned.db");
        const QString session = accountCopy(pristine, db);
        ServerProcess server(db, path("pinned"), true);
        if (server.port() > 0 && !session.isEmpty()) {
            const std::string sessionText = session.toStdString();
            bench::BlockingHttp http(server.port(), kHttpLimit);
            // The first answer waits for the server's first build of the tree; then a create
            // that is not counted, so the figures start from a settled server.
            http.get(countriesTarget(sessionText), {{"Accept-Encoding", "gzip"}});
            createOnce(http, sessionText, 0);
            std::vector<double> creates;
            for (int n = 1; n <= settings.latencyCreates; ++n)
                creates.push_back(createOnce(http, sessionText, n));
            f.createMs = median(creates);
        }
    }
    removeDatabase(path("pinned.db"));
    QDir(dir).removeRecursively();
    return f;
}

// ---- the table

std::string printed(const char *format, double v)
{
    if (std::isnan(v) || std::isinf(v))
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

std::string bytesText(double v)
{
    if (std::isnan(v))
        return "-";
    if (v < 10000)
        return printed("%.0f", v);
    if (v < 1e6)
        return printed("%.1fk", v / 1e3);
    return printed(v < 1e8 ? "%.2fM" : "%.1fM", v / 1e6);
}

std::string msText(double v) { return printed(v < 10 ? "%.2f" : v < 1000 ? "%.1f" : "%.0f", v); }
std::string rateText(double v) { return printed(v < 100 ? "%.2f" : "%.0f", v); }
std::string megabytesText(double v) { return printed("%.1f", v / 1e6); }

std::string ratioText(double v)
{
    if (std::isnan(v) || std::isinf(v))
        return "-";
    const double a = std::fabs(v);
    return printed(a >= 100 ? "%.0f" : a >= 1 ? "%.2f" : a >= 0.01 ? "%.3f" : "%.1e", v);
}

struct Cell {
    std::string value, floor, ratio;
    char flag = ' ';
};

struct Row {
    const char *figure;
    const char *floor;
    std::function<Cell(const Figures &f, const Figures &base, bool isBase)> cell;
};

double ratio(double a, double b) { return b > 0 ? a / b : kNone; }

std::vector<Row> rows()
{
    return {
        {"full answer B: gzip body", "identity body",
         [](const Figures &f, const Figures &, bool) { return Cell {bytesText(f.gzipBytes), bytesText(f.identityBytes), ratioText(ratio(f.gzipBytes, f.identityBytes))}; }},
        {"unchanged sync B (If-None-Match: 304)", "full gzip answer B",
         [](const Figures &f, const Figures &, bool) { return Cell {bytesText(f.notModifiedWire), bytesText(f.fullWire), ratioText(ratio(f.notModifiedWire, f.fullWire))}; }},
        {"after one new site B (since=ETag)", "full gzip answer B",
         [](const Figures &f, const Figures &, bool) {
             return Cell {bytesText(f.afterSiteWire), bytesText(f.fullWire), ratioText(ratio(f.afterSiteWire, f.fullWire)), f.afterSiteKind};
         }},
        {"createSite/s, 4 gateway clients", "store alone, 4 threads",
         [](const Figures &f, const Figures &, bool) { return Cell {rateText(f.gatewayRate), rateText(f.storeRate), ratioText(ratio(f.gatewayRate, f.storeRate))}; }},
        {"one create ms, server on cores 0,1", "store alone, 1 thread",
         [](const Figures &f, const Figures &, bool) { return Cell {msText(f.createMs), msText(f.storeCreateMs), ratioText(ratio(f.createMs, f.storeCreateMs))}; }},
        {"create answered -> tarvelo-sync lists it ms (*)", "tarvelo-sync, nothing new",
         [](const Figures &f, const Figures &, bool) { return Cell {msText(f.listedMs), msText(f.nothingNewSyncMs), ratioText(ratio(f.listedMs, f.nothingNewSyncMs))}; }},
        {"create answered -> listed in the app's tree ms", "the create call itself",
         [](const Figures &f, const Figures &, bool) { return Cell {msText(f.appListedMs), msText(f.appCreateCallMs), ratioText(ratio(f.appListedMs, f.appCreateCallMs))}; }},
        {"first full sync ms (tarvelo-sync, empty store)", "simdjson parse",
         [](const Figures &f, const Figures &, bool) { return Cell {msText(f.firstSyncMs), msText(f.parseMs), ratioText(ratio(f.firstSyncMs, f.parseMs))}; }},
        {"offline start -> Countries filled ms", "1k tree's",
         [](const Figures &f, const Figures &b, bool) { return Cell {msText(f.offlineMs), msText(b.offlineMs), ratioText(ratio(f.offlineMs, b.offlineMs))}; }},
        {"offline start steady RSS MB", "1k tree's; x per JSON B",
         [](const Figures &f, const Figures &b, bool isBase) {
             return Cell {megabytesText(f.steadyRss), megabytesText(b.steadyRss),
                          isBase ? "-" : ratioText(ratio(f.steadyRss - b.steadyRss, f.identityBytes - b.identityBytes))};
         }},
        {"offline start peak RSS MB", "1k tree's; x per JSON B",
         [](const Figures &f, const Figures &b, bool isBase) {
             return Cell {megabytesText(f.peakRss), megabytesText(b.peakRss),
                          isBase ? "-" : ratioText(ratio(f.peakRss - b.peakRss, f.identityBytes - b.identityBytes))};
         }},
        {"one SQLite row write of the full answer ms", "(a floor itself)",
         [](const Figures &f, const Figures &, bool) { return Cell {msText(f.rowWriteMs), "", ""}; }},
    };
}

void printTable(const std::vector<Tree> &trees, const std::vector<Figures> &figures, const Settings &settings)
{
    constexpr int kFigure = 48, kFloor = 27, kValue = 9, kFloorValue = 9, kRatio = 8;
    constexpr int kTreeWidth = kValue + 1 + kFloorValue + 1 + kRatio + 2;
    const std::vector<Row> table = rows();
    double load[3] = {0, 0, 0};
    if (FILE *f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3)
            load[0] = load[1] = load[2] = 0;
        std::fclose(f);
    }
    std::printf("\nscale-bench: %u cores, load %.2f %.2f %.2f at the end; %s; createSite/s over %.0f s from %d clients;\n"
                "one create: median of %d on a server pinned with taskset -c 0,1 (--threads 2) after one not counted.\n"
                "x = value / floor, except RSS: growth above the 1k tree per byte of JSON growth.\n"
                "After one new site: c a changes answer, t the whole tree again, = not modified (the answer\n"
                "does not hold the site yet).\n"
                "(*) measured from outside the app, which has no milestone for a new entry listed.\n\n",
                std::thread::hardware_concurrency(), load[0], load[1], load[2],
                settings.quick ? "--quick: one run per figure" : "medians of 3 runs", settings.rateSeconds, settings.rateClients,
                settings.latencyCreates);
    std::printf("%-*s %-*s", kFigure, "", kFloor, "");
    for (std::size_t t = 0; t < trees.size(); ++t) {
        const std::string head = std::string(trees[t].label) + " comments, " + bytesText(figures[t].identityBytes) + " JSON";
        std::printf("| %-*s", kTreeWidth - 2, head.c_str());
    }
    std::printf("\n%-*s %-*s", kFigure, "figure", kFloor, "floor");
    for (std::size_t t = 0; t < trees.size(); ++t)
        std::printf("| %*s %*s %*s  ", kValue, "value", kFloorValue, "floor", kRatio, "x");
    std::printf("\n");
    for (const Row &row : table) {
        std::printf("%-*s %-*s", kFigure, row.figure, kFloor, row.floor);
        for (std::size_t t = 0; t < trees.size(); ++t) {
            const Cell c = row.cell(figures[t], figures[0], t == 0);
            std::printf("| %*s %*s %*s%c ", kValue, c.value.c_str(), kFloorValue, c.floor.c_str(), kRatio, c.ratio.c_str(), c.flag);
        }
        std::printf("\n");
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Settings settings;
    bool with3m = false;
    QString cacheFolder;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            settings.quick = true;
        } else if (std::strcmp(argv[i], "--3m") == 0) {
            with3m = true;
        } else if (std::strcmp(argv[i], "--cache") == 0 && i + 1 < argc) {
            cacheFolder = QString::fromLocal8Bit(argv[++i]);
        } else {
            std::fputs("usage: scale-bench [--quick] [--3m] [--cache DIR]\n"
                       "  --quick      one run per figure and short rate windows\n"
                       "  --3m         adds a tree of 3,000,000 comments\n"
                       "  --cache DIR  keeps the generated databases in DIR for later runs\n",
                       stderr);
            return 2;
        }
    }
    if (settings.quick) {
        settings.runs = 1;
        settings.rateSeconds = 2;
        settings.latencyCreates = 3;
    }

    QTemporaryDir work(QDir::temp().filePath(QStringLiteral("tarvelo-scale-bench-XXXXXX")));
    if (!work.isValid()) {
        std::fputs("scale-bench: no temporary folder\n", stderr);
        return 1;
    }
    if (cacheFolder.isEmpty())
        cacheFolder = work.filePath(QStringLiteral("trees"));
    QDir().mkpath(cacheFolder);

    // 10 countries throughout; the sites and comments grow as a community's do.
    std::vector<Tree> trees {{"1k", 10, 10, 10}, {"100k", 10, 100, 100}, {"1M", 10, 100, 1000}};
    if (with3m)
        trees.push_back({"3M", 10, 100, 3000});
    std::vector<Figures> figures;
    for (const Tree &tree : trees)
        figures.push_back(measure(tree, settings, cacheFolder, work.path()));
    printTable(trees, figures, settings);
    return 0;
}

/*
 * Runs the command-line sync tool as a child process against an HTTP server living in this
 * process, and checks its exit code, its output, the audit log and the stored tree. A test sets
 * the server's answer, writes a configuration with config(), starts the tool with sync() and reads
 * the result back with storedTree(). The tool ends with 0 after a sync, 1 after a failed one and 2
 * when the configuration lacks a value. Store and log live in one home for the whole run, so tests
 * compare against a state taken just before, not against an empty one.
 */
#include "core/GzipBombs.h"
#include "core/HttpFixture.h"
#include "core/TestHome.h"
#ifdef TARVELO_SERVER_BIN
#include "server/ServerProcess.h"
#endif

#include "model/proxy/CountriesProxy.h"
#include "services/tarvelo/JsonFilter.h"
#include "valueObjects/RecordJson.h"

#include "localstore/LocalSharedStore.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>

#include <optional>

namespace {

const QByteArray SessionId = "0123456789abcdef0123456789abcd";

QByteArray fixture() { return TestHome::read(QStringLiteral(TARVELO_TEST_DATA "/store/tree.json")); }

// Decodes and writes the JSON again with the writer storedTree() uses, so that spacing and layout
// of the input cannot make equal trees differ. The input must be valid, since only the decoded
// value is looked at.
QByteArray compactTree(const QByteArray &json)
{
    auto decoded = services::tarvelo::JsonFilter::decodeCountries(std::string_view(json.constData(), json.size()));
    return QByteArray::fromStdString(valueObjects::RecordJson::writeTree(decoded.value));
}

// Gives the expected messages the shape they have once cut out of the log, one line each, so both
// sides compare as plain bytes.
QByteArray entriesOf(const QByteArrayList &messages)
{
    QByteArray out;
    for (const QByteArray &m : messages)
        out += "   Message: " + m + '\n';
    return out;
}

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

} // namespace

// The headless tool against a data service on 127.0.0.1, with its store and log in a
// temporary home.
class TestSync : public QObject
{
    Q_OBJECT

public:
    explicit TestSync(TestHome &home) : m_home(home) {}

private:
    TestHome &m_home;
    HttpFixture m_http;
#ifdef TARVELO_SERVER_BIN
    // Started by the first data row that needs it and kept for the later ones, together with the
    // session of the account added to it.
    std::unique_ptr<ServerProcess> m_server;
    QByteArray m_serverSession;
#endif

    // Each call overwrites the same file, so a returned path stands for the latest configuration:
    // run the tool before asking for the next one.
    QString config(const QString &baseUrl, bool withSession = true, const QByteArray &session = SessionId)
    {
        const QString path = m_home.path() + QStringLiteral("/sync.conf");
        QByteArray text = "DataServiceBaseUrl=" + baseUrl.toUtf8() + "\nUserID=7\n";
        if (withSession)
            text += "SessionID=" + session + '\n';
        TestHome::write(path, text);
        return path;
    }

    // Runs the tool while this process keeps serving HTTP.
    Run sync(const QString &configPath)
    {
        QProcess process;
        process.start(QStringLiteral(TARVELO_SYNC_EXE), {QStringLiteral("--config"), configPath});
        process.waitForStarted();
        // Keeps a tool that hangs from blocking the whole test run.
        const QDeadlineTimer deadline(30000);
        while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            // The HTTP server answers from this thread's event loop. Waiting for the process alone
            // would stall the server, and the tool would wait for an answer that cannot come, so
            // short turns of event handling and waiting alternate.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            process.waitForFinished(10);
        }
        // A crash is reported as -1, which no test expects, so it cannot pass for one of the
        // tool's own exit codes.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                process.readAllStandardOutput(), process.readAllStandardError()};
    }

    // The tree the offline store holds, read as the app reads it at its next start, as compact
    // JSON; nothing when none is stored.
    [[nodiscard]] static std::optional<QByteArray> storedTree()
    {
        // Closed before the read so that it does not reuse a store this process opened earlier,
        // while the tool has since written a new one; closed again below so that none stays open
        // when the tool next runs.
        platform::LocalSharedStore::closeAll();
        const valueObjects::CountryTree tree = model::proxy::CountriesProxy::StoredCountries();
        std::optional<QByteArray> json;
        // A stored empty list still counts as a tree: the "empty list" row expects a value here,
        // not nothing.
        if (tree)
            json = QByteArray::fromStdString(valueObjects::RecordJson::writeTree(tree));
        platform::LocalSharedStore::closeAll();
        return json;
    }

private slots:
    // The child inherits this environment, so a value set in the developer's shell would otherwise
    // reach the tool.
    void initTestCase() { qunsetenv("TARVELO_CONFIG"); }

    void successStoresAndAuditsTheTree_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArrayList>("audit");
        // The escapes are those of the log, doubled once more for C++: the logged comment holds
        // two backslashes after "slash" and, after "tab", a backslash and the letter t instead of
        // a real tab.
        QTest::newRow("three countries")
            << fixture() << QByteArray("synchronised: 3 countries, 3 sites, 2 comments\n")
            << QByteArrayList{"INIT APP",
                              "COMMENT:    id: 102 author : null comment: Back slash \\\\ tab\\t date: 2026-12-21 site: 11 sessionStatus: null",
                              "SITE::    id: 21 site : Varanger country: 2 location: null map: null description: Arctic session status : null"};
        QTest::newRow("empty list") << QByteArray("[]") << QByteArray("synchronised: 0 countries, 0 sites, 0 comments\n")
                                    << QByteArrayList{"INIT APP"};
    }

    void successStoresAndAuditsTheTree()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, line);
        QFETCH(QByteArrayList, audit);
        m_http.respond(HttpFixture::Response{200, answer});
        // The log grows over the tests, so only what lies past this size belongs to the run below.
        // A log that does not exist yet has size 0.
        const qint64 logBefore = QFileInfo(m_home.auditLog()).size();
        const Run run = sync(config(m_http.baseUrl()));
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.out, line);
        QCOMPARE(run.exitCode, 0);

        const HttpFixture::Request &last = m_http.requests().last();
        const QByteArray request = last.method + ' ' + last.target;
        QVERIFY2(request.startsWith("GET /countries?"), request.constData());
        QVERIFY(request.contains("id=7"));
        QVERIFY(request.contains("sessionId=" + SessionId));
        // It reads back as the same tree.
        QCOMPARE(storedTree(), std::optional<QByteArray>(compactTree(answer)));

        // The tool waited for the log: every entry of the audit is on the disk.
        const QByteArray logged = TestHome::read(m_home.auditLog()).mid(logBefore);
        QVERIFY2(logged.startsWith("\nDate stamp: "), logged.constData());
        QByteArray messages;
        // Keeps the message part of each entry and drops stamps and other lines, which vary from
        // run to run. Order and number of the messages still count.
        for (const QByteArray &entry : logged.split('\n'))
            if (const qsizetype at = entry.indexOf("   Message: "); at >= 0)
                messages += entry.mid(at) + '\n';
        QCOMPARE(messages, entriesOf(audit));
    }

    void failureLeavesTheStoredTreeAsItWas_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("gzip");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QByteArray>("cause"); // after "failed: "; empty: any
        const QByteArray any;
        QTest::newRow("malformed answer") << 200 << QByteArray("[{\"index\": ") << false << false << any;
        QTest::newRow("top level not a list") << 200 << QByteArray("{\"index\": \"1\"}") << false << false << any;
        QTest::newRow("text where a list belongs") << 200 << QByteArray("[{\"sites\": \"none\"}]") << false << false << any;
        QTest::newRow("server error") << 500 << QByteArray("oops") << false << false << QByteArray("getCountries: HTTP status 500");
        // The status is not used in this row, since no server is reached.
        QTest::newRow("connection refused") << 0 << QByteArray() << false << true << any;
        // Deflate packs at most about 1032 to 1, and a long run of one character comes close to
        // that, so this answer of roughly 1 MB passes the limit of 1000.
        QTest::newRow("gzip bomb: 1 GiB of spaces")
            << 200 << GzipBombs::repeated({}, ' ', qint64(1) << 30) << true << false
            << QByteArray("getCountries: the answer inflates more than 1000 times its size");
        // Varied letters pack badly, so the ratio limit stays out of the way and the size limit
        // has to act: 65 << 20 is 68157440 bytes, above 67108864. The site's opening brace follows
        // the 11 bytes [{"sites":[ and so sits at byte 11, counted from 0.
        QTest::newRow("gzip bomb: one site of 65 MB of letters")
            << 200 << GzipBombs::variedLetters("[{\"sites\":[{\"site\":\"", qint64(65) << 20) << true << false
            << QByteArray("getCountries: a site larger than 67108864 bytes, starting at byte 11");
    }

    void failureLeavesTheStoredTreeAsItWas()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(bool, gzip);
        QFETCH(bool, refused);
        QFETCH(QByteArray, cause);
        // A good sync first, so that there is a tree to lose; without one, an unchanged store
        // would prove nothing.
        m_http.respond(HttpFixture::Response{200, fixture()});
        QCOMPARE(sync(config(m_http.baseUrl())).exitCode, 0);
        const auto before = storedTree();
        QVERIFY(before);
        const QByteArray logBefore = TestHome::read(m_home.auditLog());

        QString baseUrl = m_http.baseUrl();
        if (refused) {
            const quint16 port = HttpFixture::closedPort();
            QVERIFY(port != 0);
            baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(port);
        }
        HttpFixture::Response response{status, answer};
        // The bomb rows are already compressed; the header is what makes the client inflate them.
        if (gzip)
            response.headers.append({QByteArray("Content-Encoding"), QByteArray("gzip")});
        m_http.respond(response);
        const Run run = sync(config(baseUrl));
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QByteArray());
        QVERIFY2(run.err.startsWith("tarvelo-sync: synchronisation failed: "), run.err.constData());
        if (!cause.isEmpty())
            QCOMPARE(run.err, "tarvelo-sync: synchronisation failed: " + cause + '\n');
        // With the check below, this means exactly one line: one line break, and that at the end.
        QCOMPARE(run.err.count('\n'), 1);
        QVERIFY(run.err.endsWith('\n'));
        // The session goes out in the request's address, which an error text could easily quote.
        QVERIFY(!run.err.contains(SessionId));
        QCOMPARE(storedTree(), before);
        // Not even the INIT APP entry of a successful run may appear.
        QCOMPARE(TestHome::read(m_home.auditLog()), logBefore);
    }

    void refusedSyncEndsCleanlyEveryTime()
    {
        // The network access is torn down before the event loop ends; torn down later, its
        // thread's clean-ups were lost now and then (under LeakSanitizer, a report and exit 23).
        const quint16 port = HttpFixture::closedPort();
        QVERIFY(port != 0);
        const QString refused = config(QStringLiteral("http://127.0.0.1:%1").arg(port));
        // A loss that happens now and then can slip through a single run. Anything extra on the
        // error stream, such as a sanitizer's report, breaks the one-line check.
        for (int run = 0; run < 10; ++run) {
            const Run result = sync(refused);
            QCOMPARE(result.exitCode, 1);
            QVERIFY2(result.err.startsWith("tarvelo-sync: synchronisation failed: ") && result.err.count('\n') == 1,
                     result.err.constData());
        }
    }

    void badTagLeavesTheGenuineServerUsable_data()
    {
        QTest::addColumn<QByteArray>("etag");
        QTest::newRow("60 KB") << '"' + QByteArray(60 * 1024, 'x') + '"';
        QTest::newRow("CR LF folding the line") << QByteArray("\"v\r\n 1\"");
        // The literal is split because a hex escape takes in every hex digit that follows: "\x011"
        // would be read as one number, not as byte 1 and the digit 1.
        QTest::newRow("control byte") << QByteArray("\"v\x01" "1\"");
        QTest::newRow("unquoted") << QByteArray("v1");
    }

    // A tag no server takes back, from one hostile answer, is not kept: the genuine server is
    // asked without it, and its own tag serves from then on.
    void badTagLeavesTheGenuineServerUsable()
    {
#ifndef TARVELO_SERVER_BIN
        QSKIP("the reference server is not built");
#else
        QFETCH(QByteArray, etag);
        m_http.respond(HttpFixture::Response{200, fixture(), "application/json", true, HttpFixture::Ending::Whole,
                                             {{"ETag", etag}}});
        const Run hostile = sync(config(m_http.baseUrl()));
        // The bad tag does not spoil the answer around it: the sync still succeeds.
        QCOMPARE(hostile.err, QByteArray());
        QCOMPARE(hostile.exitCode, 0);

        if (!m_server) {
            m_server = std::make_unique<ServerProcess>();
            m_serverSession = m_server->addAccount(QStringLiteral("7")).toLatin1();
            QVERIFY(!m_serverSession.isEmpty());
            QVERIFY(m_server->start());
        }
        // Account 7 matches the UserID that config() writes, and the session is the one this
        // server issued, not the constant used with the fixture.
        const QString genuine = config(m_server->url({}).toString(), true, m_serverSession);
        // Fetched directly from the server, so the expected tree does not depend on the tool under
        // test.
        const QByteArray whole = m_server->get(m_server->countriesUrl(QStringLiteral("7"), QString::fromLatin1(m_serverSession))).body;
        // The whole tree, then the same again on the server's own tag.
        for (int round = 0; round < 2; ++round) {
            const Run run = sync(genuine);
            QCOMPARE(run.err, QByteArray());
            QCOMPARE(run.exitCode, 0);
            QCOMPARE(storedTree(), std::optional<QByteArray>(compactTree(whole)));
        }
#endif
    }

    void missingSessionIdIsNamedInOneLine()
    {
        // Earlier tests have used the same server, so the count is compared with its value now,
        // not with zero. It must not move: the tool gives up before it sends a request.
        const qsizetype requests = m_http.requests().size();
        const QString path = config(m_http.baseUrl(), false);
        const Run run = sync(path);
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.err, QStringLiteral("tarvelo: configuration %1 sets no value for SessionID\n").arg(path).toUtf8());
        QCOMPARE(m_http.requests().size(), requests);
    }
};

int main(int argc, char **argv)
{
    // Declared first, so that it is set up before the application object and outlives the test,
    // which keeps a reference to it.
    TestHome home;
    QCoreApplication app(argc, argv);
    TestSync test(home);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sync.moc"

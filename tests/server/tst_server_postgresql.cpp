// Server processes on a PostgreSQL database of their own: several processes sharing it,
// the database going away and coming back, and the move of a SQLite file onto it.
#include "server/PgCommitLosingProxy.h"
#include "server/PostgresInstance.h"
#include "server/ServerProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUuid>

namespace {

// Builds the argument object for a gateway call: the session, the user id "1", then the members
// given. The user id is fixed because the accounts these tests add are all "1". The list is taken
// by value so that each value can be moved out of it into the object.
amf::Value withSession(const std::string &session, std::vector<std::pair<std::string, amf::Value>> members)
{
    amf::Value o = amf::Value::object();
    o.set("sessionId", amf::Value::string(session));
    o.set("userId", amf::Value::string("1"));
    for (auto &[name, value] : members)
        o.set(name, std::move(value));
    return o;
}

// The country defaults to 2. Tests that create many sites pass a number of their own, such as 5, 4
// or 6.
amf::Value newSite(const std::string &session, const std::string &name, int country = 2)
{
    return withSession(session, { { "site", amf::Value::string(name) }, { "country", amf::Value::integer(country) } });
}

std::string sessionStatus(const ServerProcess::Call &c)
{
    const amf::Value *first = c.body.at(0);
    const amf::Value *status = first ? first->find("sessionStatus") : nullptr;
    return status && status->isString() ? status->asString() : std::string("<none>");
}

// A code counts as a fault only when the answer is addressed to an onStatus target. A normal
// result gives "<no fault>" even if its body has a member called code.
std::string faultCode(const ServerProcess::Call &c)
{
    const amf::Value *code = c.target.ends_with("/onStatus") ? c.body.find("code") : nullptr;
    return code && code->isString() ? code->asString() : std::string("<no fault>");
}

// The new record's number as text, or an empty string when the answer carries none. Callers check
// the session status first, so that a refused create fails there and not on an empty number.
std::string createdIndex(const ServerProcess::Call &c)
{
    const amf::Value *first = c.body.at(0);
    const amf::Value *index = first ? first->find("index") : nullptr;
    return index && index->isString() ? index->asString() : std::string();
}

// How many times each site number appears in a country tree.
QHash<QString, int> siteCounts(const QByteArray &json)
{
    // Text that is not a JSON array parses to an empty one, so the hash stays empty and a later
    // lookup with value() gives 0. A bad answer therefore fails a test that expects 1.
    QHash<QString, int> counts;
    for (const QJsonValue &c : QJsonDocument::fromJson(json).array()) {
        for (const QJsonValue &s : c.toObject()[QStringLiteral("sites")].toArray())
            ++counts[s.toObject()[QStringLiteral("index")].toString()];
    }
    return counts;
}

} // namespace

// The slots run in the order they are declared and share one PostgreSQL instance, and most of them
// one database, so records pile up from slot to slot. That is why each test looks for texts of its
// own, or compares with an answer taken at its start, and does not count on an untouched sample. A
// new test should do the same.
class TestServerPostgresql : public QObject
{
    Q_OBJECT

private:
    // Declared first and so destroyed last: the proxy and the servers, which depend on it, go
    // before it.
    PostgresInstance m_postgres;
    std::unique_ptr<PgCommitLosingProxy> m_proxy; // in front of m_postgres
    // The URI straight to the shared database, which both long-lived servers use. Only the server
    // in lostCommitThroughTheGateway goes through the proxy.
    QString m_shared;
    std::unique_ptr<ServerProcess> m_first;
    std::unique_ptr<ServerProcess> m_second;
    QString m_session;

    // Fetches the country tree and returns its bytes, or an empty array when the status is not the
    // expected one. QCOMPARE cannot be used here because it returns without a value, so the
    // unexpected status goes out as a warning and the caller's own check fails on the empty
    // result.
    QByteArray countries(ServerProcess &server, int expectStatus = 200)
    {
        const auto reply = server.get(server.countriesUrl(QStringLiteral("1"), m_session));
        if (reply.status != expectStatus)
            qWarning() << "GET /countries answered" << reply.status << reply.body.left(200);
        return reply.status == expectStatus ? reply.body : QByteArray();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_postgres.start(), qPrintable(m_postgres.error()));
        QVERIFY2(m_postgres.createDatabase(QStringLiteral("shared")), qPrintable(m_postgres.error()));
        m_shared = m_postgres.uri(QStringLiteral("shared"));
        m_proxy = std::make_unique<PgCommitLosingProxy>(m_postgres.socketPath());
        QVERIFY(m_proxy->start());
        m_first = std::make_unique<ServerProcess>(m_shared);
        m_second = std::make_unique<ServerProcess>(m_shared);
        // Added through the first server but valid at both, since the account is in the database
        // they share.
        m_session = m_first->addAccount(QStringLiteral("1"));
        QCOMPARE(m_session.size(), 30);
        // The first start must finish before the second begins, so that the sample data is already
        // there when the second looks for it.
        QVERIFY(m_first->start(/*sampleData=*/true));
        QVERIFY(m_second->start(/*sampleData=*/true)); // finds the data there and leaves it
    }

    void cleanupTestCase()
    {
        // Runs after a failed initTestCase too, which may have ended before the servers were made.
        for (ServerProcess *server : { m_first.get(), m_second.get() }) {
            if (server)
                QCOMPARE(server->stop(), 0);
        }
        // The proxy stands between servers and database, so it goes after the servers have stopped
        // and before the database does.
        m_proxy.reset();
        QVERIFY2(m_postgres.stop(), qPrintable(m_postgres.error()));
    }

    void createThroughOneListedByTheOther()
    {
        // Both have built and cached their answer before the change.
        const QByteArray before = countries(*m_second);
        QCOMPARE(countries(*m_first), before);
        QCOMPARE(QJsonDocument::fromJson(before).array().size(), 7); // the sample data, loaded once

        const auto site = m_first->call("sites.createSite", newSite(m_session.toStdString(), "Made through the first"));
        QCOMPARE(sessionStatus(site), std::string("VALID"));
        // The second server still holds the answer it built for the comparison above. A cache that
        // only noticed changes made by its own process would return that old answer here.
        QVERIFY(countries(*m_second).contains("Made through the first"));

        // The same check in the other direction, on a record the other process made: the second
        // server comments on the site created through the first.
        const auto comment = m_second->call(
            "siteComments.createUpdatedComment",
            withSession(m_session.toStdString(), { { "site", amf::Value::string(createdIndex(site)) },
                                                   { "comment", amf::Value::string("Written through the second") } }));
        QCOMPARE(sessionStatus(comment), std::string("VALID"));
        QVERIFY(countries(*m_first).contains("Written through the second"));
        QCOMPARE(countries(*m_first), countries(*m_second));
    }

    void concurrentCreatesThroughBothLandOnce()
    {
        // 12 rounds over two servers make 24 creates, named "Parallel 0" to "Parallel 23" after
        // the number of replies already collected. All are started before the first is waited for,
        // so they overlap in both processes.
        constexpr int kPerServer = 12;
        QList<QNetworkReply *> replies;
        for (int i = 0; i < kPerServer; ++i) {
            for (ServerProcess *server : { m_first.get(), m_second.get() }) {
                const std::string name = "Parallel " + std::to_string(replies.size());
                replies << server->startPost(ServerProcess::encodeCall("sites.createSite", newSite(m_session.toStdString(), name, 5)));
            }
        }
        QSet<QString> indexes;
        for (QNetworkReply *r : replies) {
            const auto c = ServerProcess::decodeCall(ServerProcess::wait(r));
            QCOMPARE(sessionStatus(c), std::string("VALID"));
            indexes.insert(QString::fromStdString(createdIndex(c)));
        }
        // The set drops duplicates: had two processes given out the same number, it would hold 23
        // or fewer instead of 24.
        QCOMPARE(indexes.size(), 2 * kPerServer);
        for (ServerProcess *server : { m_first.get(), m_second.get() }) {
            const QHash<QString, int> counts = siteCounts(countries(*server));
            for (const QString &index : indexes)
                QCOMPARE(counts.value(index), 1);
        }
    }

    void sameClientIdThroughBothLandsOnce()
    {
        // The app sends a create again while the first is still on its way, and the two reach
        // different processes: every id is sent twice to each at once.
        constexpr int kIds = 16;
        // One record to create, with the replies to all its copies. The text identifies it in the
        // tree afterwards.
        struct Sent
        {
            std::string text;
            QList<QNetworkReply *> replies;
        };
        std::vector<Sent> sent;
        // 32 records, sites at even i and comments at odd i, so 16 of each. With four copies
        // apiece, 128 requests are under way before any answer is read.
        for (int i = 0; i < 2 * kIds; ++i) {
            const bool comment = i % 2;
            Sent s { (comment ? "Raced comment " : "Raced site ") + std::to_string(i), {} };
            const amf::Value argument = comment
                ? withSession(m_session.toStdString(), { { "site", amf::Value::string("2") }, { "comment", amf::Value::string(s.text) } })
                : newSite(m_session.toStdString(), s.text, 4);
            amf::Value withId = argument;
            withId.set("clientId", amf::Value::string(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()));
            // Encoded once and posted four times, so the copies are identical to the byte, client
            // id included. A fresh id per copy would make them separate creates.
            const QByteArray body = ServerProcess::encodeCall(comment ? "siteComments.createUpdatedComment" : "sites.createSite", withId);
            for (int copy = 0; copy < 2; ++copy) {
                for (ServerProcess *server : { m_first.get(), m_second.get() })
                    s.replies << server->startPost(body);
            }
            sent.push_back(std::move(s));
        }
        for (const Sent &s : sent) {
            QByteArray firstAnswer;
            for (QNetworkReply *r : s.replies) {
                const ServerProcess::Reply reply = ServerProcess::wait(r);
                QCOMPARE(sessionStatus(ServerProcess::decodeCall(reply)), std::string("VALID"));
                if (firstAnswer.isEmpty())
                    firstAnswer = reply.body;
                // Whichever copy did the write, the other three must answer with the very same
                // bytes, and so with the same record number.
                QCOMPARE(reply.body, firstAnswer);
            }
        }
        for (ServerProcess *server : { m_first.get(), m_second.get() }) {
            const QByteArray tree = countries(*server);
            for (const Sent &s : sent)
                QCOMPARE(tree.count(QByteArray::fromStdString("\"" + s.text + "\"")), 1);
        }
    }

    // The last column says whether the create reached the database, which the loss alone decides:
    // after the commit it did, before it did not. The enum travels as an int and is cast back
    // where the proxy is armed.
    void lostCommitThroughTheGateway_data()
    {
        using Loss = PgCommitLosingProxy::Loss;
        QTest::addColumn<bool>("withClientId");
        QTest::addColumn<int>("loss");
        QTest::addColumn<bool>("written");
        QTest::newRow("with a client id, answer lost after the commit") << true << int(Loss::AfterCommit) << true;
        QTest::newRow("with a client id, lost before the commit") << true << int(Loss::BeforeCommit) << false;
        QTest::newRow("without a client id, answer lost after the commit") << false << int(Loss::AfterCommit) << true;
    }

    void lostCommitThroughTheGateway()
    {
        // A server whose database connection breaks during a create's COMMIT.
        QFETCH(bool, withClientId);
        QFETCH(int, loss);
        QFETCH(bool, written);
        // A server of its own behind the proxy, so the broken connection leaves m_first alone.
        // m_first reads the database directly and serves as the independent witness of what was
        // written.
        ServerProcess server(m_proxy->uri(QStringLiteral("shared")));
        QVERIFY(server.start(/*sampleData=*/false));
        // The row's tag doubles as the site's name, which keeps the three rows apart in the shared
        // database.
        const std::string name = QTest::currentDataTag();
        amf::Value argument = newSite(m_session.toStdString(), name, 6);
        if (withClientId)
            argument.set("clientId", amf::Value::string(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()));
        const QByteArray quoted = QByteArray::fromStdString("\"" + name + "\"");

        // The proxy lives across the rows, so its count is compared with the value before. Exactly
        // one more loss proves that the create's COMMIT was hit and that the row tested what it
        // claims.
        const int lossesBefore = m_proxy->losses();
        // Armed only after the server has started, right before the call, so that a commit made
        // during startup cannot use up the loss.
        m_proxy->loseNextCommit(PgCommitLosingProxy::Loss(loss));
        const auto answer = server.call("sites.createSite", argument);
        QCOMPARE(m_proxy->losses(), lossesBefore + 1);
        // Checked before any retry, while the database still shows the outcome of the first
        // attempt alone.
        QCOMPARE(countries(*m_first).count(quoted), written ? 1 : 0);
        QString index;
        if (withClientId && written) {
            // What happened, found out under the id: created, with its number.
            QCOMPARE(sessionStatus(answer), std::string("VALID"));
            index = QString::fromStdString(createdIndex(answer));
            QCOMPARE(siteCounts(countries(*m_first)).value(index), 1);
        } else {
            // Not written, or no id to tell: try again.
            QCOMPARE(faultCode(answer), std::string("SERVICE_UNAVAILABLE"));
        }
        // Sending the same id again is harmless in both cases: a site that was written is answered
        // with its old number, one that was not is created now, and either way the tree holds it
        // once. Without an id a second call would be a new site, so that row does not repeat it.
        if (withClientId) {
            const auto again = server.call("sites.createSite", argument);
            QCOMPARE(sessionStatus(again), std::string("VALID"));
            if (!index.isEmpty())
                QCOMPARE(QString::fromStdString(createdIndex(again)), index);
            QCOMPARE(countries(*m_first).count(quoted), 1);
        }
        QCOMPARE(server.stop(), 0);
    }

    void databaseGoneAndBack()
    {
        const QByteArray before = countries(*m_first);
        // countries() gives an empty array on failure, and two failures would compare equal
        // further down.
        QVERIFY(!before.isEmpty());
        QVERIFY2(m_postgres.stop(), qPrintable(m_postgres.error()));

        for (ServerProcess *server : { m_first.get(), m_second.get() }) {
            // The two interfaces report the outage differently: the plain read with HTTP status
            // 503, the gateway with status 200 and the fault inside the body, addressed to
            // onStatus.
            QCOMPARE(server->get(server->countriesUrl(QStringLiteral("1"), m_session)).status, 503);
            const auto refused = server->call("sites.createSite", newSite(m_session.toStdString(), "Sent while down"));
            QCOMPARE(refused.status, 200);
            QCOMPARE(refused.target, std::string("/1/onStatus"));
            const amf::Value *code = refused.body.find("code");
            QVERIFY(code && code->isString());
            QCOMPARE(code->asString(), std::string("SERVICE_UNAVAILABLE"));
            // Losing the database must not end the process; the same two processes have to serve
            // again below.
            QVERIFY(server->isRunning());
        }

        QVERIFY2(m_postgres.start(), qPrintable(m_postgres.error()));
        // Serving resumes by itself, with every record from before and none sent meanwhile.
        for (ServerProcess *server : { m_first.get(), m_second.get() }) {
            // Asked once, without a retry loop: the first read after the database is back must
            // already succeed on each server.
            QCOMPARE(countries(*server), before);
            QVERIFY(!countries(*server).contains("Sent while down"));
        }
        // Written through one server and read through the other, which shows that both writing and
        // noticing foreign changes survived the outage.
        const auto after = m_second->call("sites.createSite", newSite(m_session.toStdString(), "Sent after the restart"));
        QCOMPARE(sessionStatus(after), std::string("VALID"));
        QVERIFY(countries(*m_first).contains("Sent after the restart"));
    }

    void unreachableAtStart()
    {
        // A password in the URI must not reach the message.
        const auto r = ServerProcess::runCommand({ QStringLiteral("serve"), QStringLiteral("--db"),
                                                   QStringLiteral("postgresql://tarvelo:hunter2secret@/tarvelo?host=/nonexistent-socket-dir"),
                                                   QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0") });
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.out.isEmpty()); // never listened
        QVERIFY2(r.err.startsWith("tarvelo-server: cannot reach the database: "), r.err.constData());
        // The whole message is one line, whatever reason the database library gave.
        QCOMPARE(r.err.count('\n'), 1);
        QVERIFY(!r.err.contains("hunter2secret"));
    }

    void copyDataGivesTheSameAnswers()
    {
        // A community's SQLite server with data of its own beside the sample.
        ServerProcess sqlite;
        const QString session = sqlite.addAccount(QStringLiteral("1"));
        QVERIFY(sqlite.start());
        // The length is spelled out because a string built from the literal alone would end at the
        // NUL. 33 counts bytes in UTF-8, not characters: ł and ż take two each and the bird four.
        // It has to change with the text.
        const std::string odd = std::string("NUL\0inside, Białowieża 🦜 '\"\\", 33);
        const auto site = sqlite.call("sites.createSite",
                                      withSession(session.toStdString(), { { "site", amf::Value::string(odd) },
                                                                           { "observations", amf::Value::string("Crane") },
                                                                           { "country", amf::Value::integer(5) } }));
        QCOMPARE(sessionStatus(site), std::string("VALID"));
        const auto sqliteReply = sqlite.get(sqlite.countriesUrl(QStringLiteral("1"), session));
        // Both forms are fetched while the SQLite server still runs; they are the reference for
        // the PostgreSQL answers below.
        const auto sqliteGzip = sqlite.get(sqlite.countriesUrl(QStringLiteral("1"), session), { { "Accept-Encoding", "gzip" } });
        QCOMPARE(sqliteReply.status, 200);
        QCOMPARE(sqlite.stop(), 0);

        // A database of its own, because the copy refuses a target that already holds data, as the
        // shared one does.
        QVERIFY(m_postgres.createDatabase(QStringLiteral("moved")));
        const QString target = m_postgres.uri(QStringLiteral("moved"));
        const auto copied = ServerProcess::runCommand({ QStringLiteral("copy-data"), QStringLiteral("--from"), sqlite.databasePath(),
                                                        QStringLiteral("--to"), target });
        QVERIFY2(copied.exitCode == 0, copied.err.constData());

        ServerProcess postgres(target);
        // Started without sample data, so everything it serves comes from the copy.
        QVERIFY(postgres.start(/*sampleData=*/false));
        // The same account works, and the answer is the same bytes, plain and compressed.
        const auto pgReply = postgres.get(postgres.countriesUrl(QStringLiteral("1"), session));
        QCOMPARE(pgReply.status, 200);
        QCOMPARE(pgReply.body, sqliteReply.body);
        QCOMPARE(postgres.get(postgres.countriesUrl(QStringLiteral("1"), session), { { "Accept-Encoding", "gzip" } }).body,
                 sqliteGzip.body);
        QCOMPARE(postgres.stop(), 0);

        // A target that already holds data is refused and left as it was.
        const auto again = ServerProcess::runCommand({ QStringLiteral("copy-data"), QStringLiteral("--from"), sqlite.databasePath(),
                                                       QStringLiteral("--to"), target });
        QCOMPARE(again.exitCode, 1);
        QVERIFY2(again.err.contains("already holds data"), again.err.constData());
        const auto missing = ServerProcess::runCommand({ QStringLiteral("copy-data"), QStringLiteral("--from"),
                                                         sqlite.databasePath() + QStringLiteral(".typo"), QStringLiteral("--to"), target });
        QCOMPARE(missing.exitCode, 1);
        // SQLite by default creates a file that is not there when it opens it. A mistyped source
        // must end in an error, not in a new empty database beside the real one.
        QVERIFY(!QFile::exists(sqlite.databasePath() + QStringLiteral(".typo")));
    }
};

QTEST_GUILESS_MAIN(TestServerPostgresql)
#include "tst_server_postgresql.moc"

// Server processes on a PostgreSQL database of their own: several processes sharing it,
// the database going away and coming back, and the move of a SQLite file onto it.
#include "PostgresInstance.h"
#include "ServerProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

amf::Value withSession(const std::string &session, std::vector<std::pair<std::string, amf::Value>> members)
{
    amf::Value o = amf::Value::object();
    o.set("sessionId", amf::Value::string(session));
    o.set("userId", amf::Value::string("1"));
    for (auto &[name, value] : members)
        o.set(name, std::move(value));
    return o;
}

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

std::string createdIndex(const ServerProcess::Call &c)
{
    const amf::Value *first = c.body.at(0);
    const amf::Value *index = first ? first->find("index") : nullptr;
    return index && index->isString() ? index->asString() : std::string();
}

// How many times each site number appears in a country tree.
QHash<QString, int> siteCounts(const QByteArray &json)
{
    QHash<QString, int> counts;
    for (const QJsonValue &c : QJsonDocument::fromJson(json).array()) {
        for (const QJsonValue &s : c.toObject()[QStringLiteral("sites")].toArray())
            ++counts[s.toObject()[QStringLiteral("index")].toString()];
    }
    return counts;
}

} // namespace

class TestServerPostgresql : public QObject
{
    Q_OBJECT

private:
    PostgresInstance m_postgres;
    QString m_shared;
    std::unique_ptr<ServerProcess> m_first;
    std::unique_ptr<ServerProcess> m_second;
    QString m_session;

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
        m_first = std::make_unique<ServerProcess>(m_shared);
        m_second = std::make_unique<ServerProcess>(m_shared);
        m_session = m_first->addAccount(QStringLiteral("1"));
        QCOMPARE(m_session.size(), 30);
        QVERIFY(m_first->start(/*sampleData=*/true));
        QVERIFY(m_second->start(/*sampleData=*/true)); // finds the data there and leaves it
    }

    void cleanupTestCase()
    {
        QCOMPARE(m_first->stop(), 0);
        QCOMPARE(m_second->stop(), 0);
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
        QVERIFY(countries(*m_second).contains("Made through the first"));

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
        QCOMPARE(indexes.size(), 2 * kPerServer);
        for (ServerProcess *server : { m_first.get(), m_second.get() }) {
            const QHash<QString, int> counts = siteCounts(countries(*server));
            for (const QString &index : indexes)
                QCOMPARE(counts.value(index), 1);
        }
    }

    void databaseGoneAndBack()
    {
        const QByteArray before = countries(*m_first);
        QVERIFY(!before.isEmpty());
        QVERIFY2(m_postgres.stop(), qPrintable(m_postgres.error()));

        for (ServerProcess *server : { m_first.get(), m_second.get() }) {
            QCOMPARE(server->get(server->countriesUrl(QStringLiteral("1"), m_session)).status, 503);
            const auto refused = server->call("sites.createSite", newSite(m_session.toStdString(), "Sent while down"));
            QCOMPARE(refused.status, 200);
            QCOMPARE(refused.target, std::string("/1/onStatus"));
            const amf::Value *code = refused.body.find("code");
            QVERIFY(code && code->isString());
            QCOMPARE(code->asString(), std::string("SERVICE_UNAVAILABLE"));
            QVERIFY(server->isRunning());
        }

        QVERIFY2(m_postgres.start(), qPrintable(m_postgres.error()));
        // Serving resumes by itself, with every record from before and none sent meanwhile.
        for (ServerProcess *server : { m_first.get(), m_second.get() }) {
            QCOMPARE(countries(*server), before);
            QVERIFY(!countries(*server).contains("Sent while down"));
        }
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
        QCOMPARE(r.err.count('\n'), 1);
        QVERIFY(!r.err.contains("hunter2secret"));
    }

    void copyDataGivesTheSameAnswers()
    {
        // A community's SQLite server with data of its own beside the sample.
        ServerProcess sqlite;
        const QString session = sqlite.addAccount(QStringLiteral("1"));
        QVERIFY(sqlite.start());
        const std::string odd = std::string("NUL\0inside, Białowieża 🦜 '\"\\", 33);
        const auto site = sqlite.call("sites.createSite",
                                      withSession(session.toStdString(), { { "site", amf::Value::string(odd) },
                                                                           { "observations", amf::Value::string("Crane") },
                                                                           { "country", amf::Value::integer(5) } }));
        QCOMPARE(sessionStatus(site), std::string("VALID"));
        const auto sqliteReply = sqlite.get(sqlite.countriesUrl(QStringLiteral("1"), session));
        const auto sqliteGzip = sqlite.get(sqlite.countriesUrl(QStringLiteral("1"), session), { { "Accept-Encoding", "gzip" } });
        QCOMPARE(sqliteReply.status, 200);
        QCOMPARE(sqlite.stop(), 0);

        QVERIFY(m_postgres.createDatabase(QStringLiteral("moved")));
        const QString target = m_postgres.uri(QStringLiteral("moved"));
        const auto copied = ServerProcess::runCommand({ QStringLiteral("copy-data"), QStringLiteral("--from"), sqlite.databasePath(),
                                                        QStringLiteral("--to"), target });
        QVERIFY2(copied.exitCode == 0, copied.err.constData());

        ServerProcess postgres(target);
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
        QVERIFY(!QFile::exists(sqlite.databasePath() + QStringLiteral(".typo")));
    }
};

QTEST_GUILESS_MAIN(TestServerPostgresql)
#include "tst_server_postgresql.moc"

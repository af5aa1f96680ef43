#include "server/GzipMembers.h"
#include "server/ServerProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace {


// Every value is a JSON string or null: the app reads records' fields as texts.
bool isTextOrNull(const QJsonValue &v)
{
    return v.isString() || v.isNull();
}

QStringList sortedKeys(const QJsonObject &o)
{
    QStringList keys = o.keys();
    keys.sort();
    return keys;
}

} // namespace

class TestServerRest : public QObject
{
    Q_OBJECT

private:
    ServerProcess m_server;
    QString m_session;

private slots:
    void initTestCase()
    {
        m_session = m_server.addAccount(QStringLiteral("1"));
        QVERIFY(!m_session.isEmpty());
        QVERIFY(m_server.start());
    }

    void cleanupTestCase()
    {
        QCOMPARE(m_server.stop(), 0); // SIGTERM ends the server cleanly
    }

    void addAccount_data()
    {
        QTest::addColumn<QString>("userId");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("new user") << QStringLiteral("42") << 0;
        QTest::newRow("long digit string") << QStringLiteral("00012345678901234567") << 0;
        QTest::newRow("user that already exists") << QStringLiteral("1") << 1;
        QTest::newRow("letters") << QStringLiteral("abc") << 2;
        QTest::newRow("negative") << QStringLiteral("-5") << 2;
        QTest::newRow("empty") << QString() << 2;
        QTest::newRow("quote and SQL") << QStringLiteral("1' OR '1'='1") << 2;
    }

    void addAccount()
    {
        QFETCH(QString, userId);
        QFETCH(int, exitCode);
        const auto run = ServerProcess::runCommand(
            { QStringLiteral("add-account"), QStringLiteral("--db"), m_server.databasePath(), QStringLiteral("--user"), userId });
        QCOMPARE(run.exitCode, exitCode);
        if (exitCode == 0) {
            // Only the session id and a newline: scripts read it as it is.
            QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{30}\n$")).match(QString::fromLatin1(run.out)).hasMatch(),
                     run.out.constData());
        } else {
            QVERIFY(run.out.isEmpty());
            QVERIFY(!run.err.isEmpty());
        }
    }

    void sessionIdsDiffer()
    {
        ServerProcess other;
        QSet<QString> ids;
        for (int user = 1; user <= 5; ++user)
            ids.insert(other.addAccount(QString::number(user)));
        QCOMPARE(ids.size(), 5);
    }

    void countriesTreeShape()
    {
        const auto reply = m_server.get(m_server.countriesUrl(QStringLiteral("1"), m_session));
        QCOMPARE(reply.status, 200);
        QVERIFY(reply.contentEncoding.isEmpty());
        QVERIFY(reply.contentType.startsWith("application/json"));
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(reply.body, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonArray countries = doc.array();

        // By name, and numbered in that order.
        const QStringList names { "Australia", "Costa Rica", "Kenya", "Netherlands", "Poland", "Spain", "United Kingdom" };
        const QStringList maps { "australia.png", "costa-rica.png", "kenya.png", "netherlands.png",
                                 "poland.png", "spain.png", "united-kingdom.png" };
        QCOMPARE(countries.size(), names.size());

        const QStringList countryKeys = sortedKeys(QJsonObject { { "site", 0 }, { "comments", 0 }, { "sessionStatus", 0 },
            { "sites", 0 }, { "index", 0 }, { "mapURL", 0 }, { "_explicitType", 0 }, { "country", 0 } });
        const QStringList siteKeys = sortedKeys(QJsonObject { { "sessionStatus", 0 }, { "site", 0 }, { "index", 0 },
            { "location", 0 }, { "description", 0 }, { "mapURL", 0 }, { "_explicitType", 0 }, { "date", 0 },
            { "comments", 0 }, { "country", 0 }, { "observations", 0 }, { "latitude", 0 }, { "longitude", 0 } });
        const QStringList commentKeys = sortedKeys(QJsonObject { { "sessionStatus", 0 }, { "site", 0 }, { "author", 0 },
            { "index", 0 }, { "_explicitType", 0 }, { "comment", 0 }, { "date", 0 } });

        int sitesWithoutLocation = 0;
        int commentsWithoutAuthor = 0;
        qint64 lastSiteIndex = 0;
        for (int i = 0; i < countries.size(); ++i) {
            const QJsonObject c = countries[i].toObject();
            QCOMPARE(sortedKeys(c), countryKeys);
            // The app sends a country's position + 1 as its number, so they must agree.
            QCOMPARE(c["index"].toString(), QString::number(i + 1));
            QCOMPARE(c["country"].toString(), names[i]);
            QCOMPARE(c["mapURL"].toString(), maps[i]);
            QCOMPARE(c["_explicitType"].toString(), QStringLiteral("valueObjects.Countries"));
            QCOMPARE(c["sessionStatus"].toString(), QStringLiteral("VALID"));
            const QJsonArray sites = c["sites"].toArray();
            QVERIFY2(sites.size() >= 3 && sites.size() <= 5, qPrintable(names[i]));
            for (const QJsonValue &sv : sites) {
                const QJsonObject s = sv.toObject();
                QCOMPARE(sortedKeys(s), siteKeys);
                for (const QString &key : siteKeys) {
                    if (key != QLatin1String("comments") && key != QLatin1String("latitude") && key != QLatin1String("longitude"))
                        QVERIFY2(isTextOrNull(s[key]), qPrintable(key));
                }
                // Every sample site has its position, as numbers.
                QVERIFY(s["latitude"].isDouble() && std::abs(s["latitude"].toDouble()) <= 90);
                QVERIFY(s["longitude"].isDouble() && std::abs(s["longitude"].toDouble()) <= 180);
                QCOMPARE(s["country"].toString(), c["index"].toString());
                QCOMPARE(s["_explicitType"].toString(), QStringLiteral("valueObjects.Sites"));
                const qint64 siteIndex = s["index"].toString().toLongLong();
                QVERIFY(siteIndex > lastSiteIndex); // ascending within and across countries
                lastSiteIndex = siteIndex;
                if (s["location"].isNull())
                    ++sitesWithoutLocation;
                QVERIFY(!s["site"].toString().isEmpty());

                const QJsonArray comments = s["comments"].toArray();
                QVERIFY(!comments.isEmpty());
                qint64 previous = std::numeric_limits<qint64>::max();
                for (const QJsonValue &mv : comments) {
                    const QJsonObject m = mv.toObject();
                    QCOMPARE(sortedKeys(m), commentKeys);
                    for (const QString &key : commentKeys)
                        QVERIFY2(isTextOrNull(m[key]), qPrintable(key));
                    QCOMPARE(m["site"].toString(), s["index"].toString());
                    QCOMPARE(m["_explicitType"].toString(), QStringLiteral("valueObjects.Comments"));
                    const qint64 index = m["index"].toString().toLongLong();
                    QVERIFY2(index < previous, "comments come newest first");
                    previous = index;
                    if (m["author"].isNull())
                        ++commentsWithoutAuthor;
                }
            }
        }
        // The deliberately incomplete records the app's data audit reports.
        QCOMPARE(sitesWithoutLocation, 1);
        QCOMPARE(commentsWithoutAuthor, 1);
    }

    void countriesEncoding_data()
    {
        QTest::addColumn<QByteArray>("acceptEncoding");
        QTest::addColumn<bool>("gzip");
        QTest::newRow("gzip") << QByteArray("gzip") << true;
        QTest::newRow("browser list") << QByteArray("gzip, deflate, br") << true;
        QTest::newRow("wildcard") << QByteArray("*") << true;
        QTest::newRow("identity") << QByteArray("identity") << false;
        QTest::newRow("gzip refused with q=0") << QByteArray("gzip;q=0, identity") << false;
        QTest::newRow("brotli only") << QByteArray("br") << false;
        QTest::newRow("deflate only") << QByteArray("deflate") << false;
    }

    void countriesEncoding()
    {
        QFETCH(QByteArray, acceptEncoding);
        QFETCH(bool, gzip);
        const auto plain = m_server.get(m_server.countriesUrl(QStringLiteral("1"), m_session));
        QCOMPARE(plain.status, 200);
        const auto reply = m_server.get(m_server.countriesUrl(QStringLiteral("1"), m_session),
                                        { { "Accept-Encoding", acceptEncoding } });
        QCOMPARE(reply.status, 200);
        if (gzip) {
            QCOMPARE(reply.contentEncoding, QByteArray("gzip"));
            QVERIFY(reply.body.size() < plain.body.size());
            QCOMPARE(gunzipMembers(reply.body), plain.body);
        } else {
            QVERIFY(reply.contentEncoding.isEmpty());
            QCOMPARE(reply.body, plain.body);
        }
    }

    void countriesConditional_data()
    {
        QTest::addColumn<QByteArray>("acceptEncoding");
        QTest::addColumn<QByteArray>("ifNoneMatch"); // {tag} and {gzip} stand for the answers' tags
        QTest::addColumn<int>("status");
        QTest::newRow("the tag held") << QByteArray("identity") << QByteArray("{tag}") << 304;
        QTest::newRow("the tag held, weak form") << QByteArray("identity") << QByteArray("W/{tag}") << 304;
        QTest::newRow("the tag among others") << QByteArray("identity") << QByteArray("\"x\", {tag} ,\"y,z\"") << 304;
        QTest::newRow("any tag") << QByteArray("identity") << QByteArray("*") << 304;
        QTest::newRow("gzip tag held, gzip asked") << QByteArray("gzip") << QByteArray("{gzip}") << 304;
        QTest::newRow("another tag") << QByteArray("identity") << QByteArray("\"0123\"") << 200;
        QTest::newRow("tag without quotes") << QByteArray("identity") << QByteArray("{bare}") << 200;
        QTest::newRow("the tag inside a longer one") << QByteArray("identity") << QByteArray("\"a{bare}\"") << 200;
        QTest::newRow("gzip tag held, identity asked") << QByteArray("identity") << QByteArray("{gzip}") << 200;
        QTest::newRow("identity tag held, gzip asked") << QByteArray("gzip") << QByteArray("{tag}") << 200;
        QTest::newRow("empty header") << QByteArray("identity") << QByteArray() << 200;
    }

    void countriesConditional()
    {
        QFETCH(QByteArray, acceptEncoding);
        QFETCH(QByteArray, ifNoneMatch);
        QFETCH(int, status);
        const QUrl url = m_server.countriesUrl(QStringLiteral("1"), m_session);
        const auto plain = m_server.get(url);
        const auto zipped = m_server.get(url, { { "Accept-Encoding", "gzip" } });
        QVERIFY(plain.etag.startsWith('"') && plain.etag.endsWith('"') && plain.etag.size() > 10);
        QVERIFY(zipped.etag.startsWith('"') && zipped.etag != plain.etag);
        QCOMPARE(m_server.get(url).etag, plain.etag); // the same tree keeps its tag

        QByteArray condition = ifNoneMatch;
        condition.replace("{tag}", plain.etag).replace("{gzip}", zipped.etag)
            .replace("{bare}", plain.etag.mid(1, plain.etag.size() - 2));
        QList<QPair<QByteArray, QByteArray>> headers { { "Accept-Encoding", acceptEncoding } };
        if (!condition.isEmpty())
            headers.append({ "If-None-Match", condition });
        const auto reply = m_server.get(url, headers);
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.etag, acceptEncoding == "gzip" ? zipped.etag : plain.etag);
        if (status == 304)
            QVERIFY(reply.body.isEmpty());
        else
            QCOMPARE(reply.body, acceptEncoding == "gzip" ? zipped.body : plain.body);
    }

    void countriesConditionalRefusedWithoutSession()
    {
        const QUrl url = m_server.countriesUrl(QStringLiteral("1"), m_session);
        const QByteArray tag = m_server.get(url).etag;
        const auto reply = m_server.get(m_server.countriesUrl(QStringLiteral("1"), QStringLiteral("0123456789abcdef0123456789abcd")),
                                        { { "If-None-Match", tag } });
        QCOMPARE(reply.status, 403);
        QVERIFY(reply.etag.isEmpty());
    }

    void countriesRefusals_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("status");
        QTest::newRow("no parameters") << QString() << 400;
        QTest::newRow("no sessionId") << QStringLiteral("id=1") << 400;
        QTest::newRow("no id") << QStringLiteral("sessionId={session}") << 400;
        QTest::newRow("wrong session id") << QStringLiteral("id=1&sessionId=0123456789abcdef0123456789abcd") << 403;
        QTest::newRow("empty session id") << QStringLiteral("id=1&sessionId=") << 403;
        QTest::newRow("unknown user") << QStringLiteral("id=999&sessionId={session}") << 403;
        QTest::newRow("session id with one more character") << QStringLiteral("id=1&sessionId={session}a") << 403;
        QTest::newRow("session id in upper case") << QStringLiteral("id=1&sessionId={SESSION}") << 403;
        QTest::newRow("SQL in the user id") << QStringLiteral("id=1%27%20OR%20%271%27=%271&sessionId={session}") << 403;
    }

    void countriesRefusals()
    {
        QFETCH(QString, query);
        QFETCH(int, status);
        QUrl url = m_server.url(QStringLiteral("/countries"));
        url.setQuery(QString(query).replace(QStringLiteral("{session}"), m_session)
                         .replace(QStringLiteral("{SESSION}"), m_session.toUpper()),
                     QUrl::StrictMode);
        const auto reply = m_server.get(url);
        QCOMPARE(reply.status, status);
        const QJsonObject error = QJsonDocument::fromJson(reply.body).object();
        QVERIFY2(!error["error"].toString().isEmpty(), reply.body.constData());
    }

    // Runs last among the slots that use the shared server (slots run in declaration order).
    void accessLogHidesSessionId()
    {
        const auto reply = m_server.get(m_server.countriesUrl(QStringLiteral("1"), m_session));
        QCOMPARE(reply.status, 200);
        QTRY_VERIFY(m_server.errorOutput().contains("GET /countries?id=1&sessionId=REDACTED 200"));
        const QByteArray log = m_server.errorOutput();
        QVERIFY(!log.contains(m_session.toLatin1()));
        QVERIFY(!log.contains(m_session.toUpper().toLatin1()));
    }

    void sampleDataLeavesFilledDatabaseAlone()
    {
        ServerProcess server;
        const QString session = server.addAccount(QStringLiteral("7"));
        QVERIFY(server.start());
        const auto beforeReply = server.get(server.countriesUrl(QStringLiteral("7"), session));
        const QByteArray before = beforeReply.body;
        amf::Value arg = amf::Value::object();
        arg.set("sessionId", amf::Value::string(session.toStdString()));
        arg.set("userId", amf::Value::string("7"));
        arg.set("site", amf::Value::string("Added before the restart"));
        arg.set("country", amf::Value::integer(2));
        QCOMPARE(server.call("sites.createSite", arg).body.at(0)->find("sessionStatus")->asString(), "VALID");
        // A change gives the tree a new tag, so a client holding the old one gets it whole.
        const auto changed = server.get(server.countriesUrl(QStringLiteral("7"), session),
                                        { { "If-None-Match", beforeReply.etag } });
        QCOMPARE(changed.status, 200);
        QVERIFY(changed.etag != beforeReply.etag);
        QCOMPARE(server.stop(), 0);

        QVERIFY(server.start(/*sampleData=*/true));
        // The tag comes from the tree itself, so a restart keeps it.
        QCOMPARE(server.get(server.countriesUrl(QStringLiteral("7"), session), { { "If-None-Match", changed.etag } }).status, 304);
        const QByteArray after = server.get(server.countriesUrl(QStringLiteral("7"), session)).body;
        const QJsonArray countries = QJsonDocument::fromJson(after).array();
        QCOMPARE(countries.size(), 7);
        QVERIFY(after.contains("Added before the restart"));
        // Exactly one site more than the sample data: nothing was loaded twice.
        const auto siteCount = [](const QByteArray &json) {
            int n = 0;
            for (const QJsonValue &c : QJsonDocument::fromJson(json).array())
                n += int(c.toObject()["sites"].toArray().size());
            return n;
        };
        QCOMPARE(siteCount(after), siteCount(before) + 1);
    }

    void emptyDatabaseWithoutSampleData()
    {
        ServerProcess server;
        const QString session = server.addAccount(QStringLiteral("3"));
        QVERIFY(server.start(/*sampleData=*/false));
        const auto reply = server.get(server.countriesUrl(QStringLiteral("3"), session));
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.body, QByteArray("[]"));

        amf::Value arg = amf::Value::object();
        arg.set("sessionId", amf::Value::string(session.toStdString()));
        arg.set("userId", amf::Value::string("3"));
        const auto store = server.call("store.getStoreItems", arg);
        QCOMPARE(store.target, std::string("/1/onResult"));
        QVERIFY(store.body.isArray());
        QVERIFY(store.body.dense().empty()); // no store items, and no blank one either
    }
};

QTEST_GUILESS_MAIN(TestServerRest)
#include "tst_server_rest.moc"

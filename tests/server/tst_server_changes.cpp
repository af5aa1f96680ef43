// /countries?since=TAG against real server processes: clients that hold older versions of the
// tree apply the changes answers and end with exactly the tree a full request gives, through a
// seeded run of creates on SQLite and on two processes sharing one PostgreSQL database.
#include "server/GzipMembers.h"
#include "server/PostgresInstance.h"
#include "server/ServerProcess.h"

#include "text/NameOrder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <random>

namespace {

// The user is fixed to "1", so the session has to be that user's, as addAccount("1") gives it. The
// members are taken by value and moved into the object, in the order given.
amf::Value withSession(const QString &session, std::vector<std::pair<std::string, amf::Value>> members)
{
    amf::Value o = amf::Value::object();
    o.set("sessionId", amf::Value::string(session.toStdString()));
    o.set("userId", amf::Value::string("1"));
    for (auto &[name, value] : members)
        o.set(name, std::move(value));
    return o;
}

// The number a create answered with, or empty.
QString createdIndex(const ServerProcess::Call &c)
{
    // An answer that lacks the first element or one of the fields, or whose session is not VALID,
    // gives the empty string, so callers need only one check for a failed create.
    const amf::Value *first = c.body.at(0);
    const amf::Value *status = first ? first->find("sessionStatus") : nullptr;
    const amf::Value *index = first ? first->find("index") : nullptr;
    if (!status || !status->isString() || status->asString() != "VALID" || !index || !index->isString())
        return {};
    return QString::fromStdString(index->asString());
}

// Names are compared without regard to case, as HTTP defines them. The first match wins, and a
// missing header looks the same as an empty one.
QByteArray header(const ServerProcess::Reply &reply, const QByteArray &name)
{
    for (const auto &[key, value] : reply.headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// Returns a copy, so a caller that changes it must write it back at the position in *at. That
// position is left alone when nothing matches; callers set it to -1 first to tell the two apart.
QJsonObject byIndex(const QJsonArray &list, const QString &index, qsizetype *at = nullptr)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].toObject()[QStringLiteral("index")].toString() == index) {
            if (at)
                *at = i;
            return list[i].toObject();
        }
    }
    return {};
}

// Whether `a` goes before `b` in the answer: by the name in `name` (null as empty), then by
// number.
bool placedBefore(const QJsonObject &a, const QJsonObject &b, const QString &name)
{
    const int byName = tarvelo::text::nameOrderCompare(a[name].toString().toStdString(), b[name].toString().toStdString());
    if (byName != 0)
        return byName < 0;
    // Compared as numbers, because as text "10" would go before "9".
    return a[QStringLiteral("index")].toString().toLongLong() < b[QStringLiteral("index")].toString().toLongLong();
}

// A new country or site goes before the first held one placed after it.
void insertInOrder(QJsonArray &list, const QJsonObject &item, const QString &name)
{
    qsizetype at = 0;
    // With A and C held, B steps past A and stops at C, so it goes in at 1. When nothing held
    // belongs after the item, the loop ends at the size and the item is appended.
    while (at < list.size() && !placedBefore(item, list[at].toObject(), name))
        ++at;
    list.insert(at, item);
}

// The client's rule for a changes answer, as server/README.md gives it. False when the
// answer names a country the tree does not hold.
bool applyChanges(QJsonArray &tree, const QJsonObject &changes)
{
    // Countries come first, because a site further down may belong to one that this same answer
    // adds.
    for (const QJsonValue &country : changes[QStringLiteral("countries")].toArray()) {
        // A country already held is left as it is, which keeps its sites and avoids a second
        // entry.
        if (byIndex(tree, country.toObject()[QStringLiteral("index")].toString()).isEmpty())
            insertInOrder(tree, country.toObject(), QStringLiteral("country"));
    }
    for (const QJsonValue &value : changes[QStringLiteral("sites")].toArray()) {
        const QJsonObject site = value.toObject();
        // Stays -1 unless byIndex finds the country, and that is how the unknown country is
        // noticed below.
        qsizetype c = -1;
        QJsonObject country = byIndex(tree, site[QStringLiteral("country")].toString(), &c);
        if (c < 0)
            return false;
        QJsonArray sites = country[QStringLiteral("sites")].toArray();
        qsizetype s = -1;
        const QJsonObject held = byIndex(sites, site[QStringLiteral("index")].toString(), &s);
        if (s < 0) {
            insertInOrder(sites, site, QStringLiteral("site"));
        } else {
            // The answer's comments go in front of the held ones: c3, c2 applied to a held c1
            // gives c3, c2, c1. A comment the client already had would end up there twice, so this
            // relies on the answer bringing only new ones.
            QJsonArray comments = site[QStringLiteral("comments")].toArray();
            for (const QJsonValue &comment : held[QStringLiteral("comments")].toArray())
                comments.append(comment);
            // Every field but the comments is taken from the answer's site, so the held values of
            // those fields are replaced.
            QJsonObject merged = site;
            merged[QStringLiteral("comments")] = comments;
            sites[s] = merged;
        }
        // The JSON values above are copies. The sites go back into the country and the country
        // into the tree, or the change would be lost.
        country[QStringLiteral("sites")] = sites;
        tree[c] = country;
    }
    return true;
}

// A client's copy of the tree and the tag it came with.
struct HeldTree
{
    QJsonArray tree;
    QByteArray etag;
    // Sets the encoding this client asks for, and with it which encoding's tag etag holds.
    bool gzip = false;
    int every = 1; // brought up to date every this many creates
};

} // namespace

// The random run plays many creates against clients that lag by different amounts, while the since
// tests each check which answer one kind of tag gets. Each test starts its own server processes;
// only the PostgreSQL instance lives as long as the class. m_session is set by
// clientsFollowTheTree for randomCreates, and the other tests keep a session of their own.
class TestServerChanges : public QObject
{
    Q_OBJECT

private:
    PostgresInstance m_postgres;
    QString m_session;

    static QUrl sinceUrl(ServerProcess &server, const QString &session, const QByteArray &tag)
    {
        QUrl url = server.countriesUrl(QStringLiteral("1"), session);
        // The tag contains quotes, so it is percent-encoded before it joins the query, where a
        // quote becomes %22. Strict mode then takes the text as already encoded instead of
        // repairing it.
        url.setQuery(url.query(QUrl::FullyEncoded) + QStringLiteral("&since=") + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(tag))),
                     QUrl::StrictMode);
        return url;
    }

    static QList<QPair<QByteArray, QByteArray>> encoding(bool gzip)
    {
        return { { "Accept-Encoding", gzip ? "gzip" : "identity" } };
    }

    static QByteArray body(const ServerProcess::Reply &reply)
    {
        // For reading the JSON only. Checks on size or on exact bytes use reply.body, which is
        // still as it was sent.
        return reply.contentEncoding == "gzip" ? gunzipMembers(reply.body) : reply.body;
    }

    // The whole tree as a full request gets it.
    static ServerProcess::Reply full(ServerProcess &server, const QString &session, bool gzip)
    {
        return server.get(server.countriesUrl(QStringLiteral("1"), session), encoding(gzip));
    }

    // Brings the held tree up to date through a changes request and checks it against a
    // full request: the same tree, the same tag.
    static void bringUpToDate(ServerProcess &server, const QString &session, HeldTree &held, int &changesAnswers)
    {
        // No create runs between these two requests, so both answers describe the same version and
        // their tags can be compared.
        const auto reply = server.get(sinceUrl(server, session, held.etag), encoding(held.gzip));
        const auto whole = full(server, session, held.gzip);
        QCOMPARE(whole.status, 200);
        const QJsonArray expected = QJsonDocument::fromJson(body(whole)).array();
        // Text that is not a JSON array also parses to an empty one, so this catches a broken full
        // answer before anything is compared with it.
        QVERIFY(!expected.isEmpty());
        // A changes answer carries the tag of the version it leads to, not of the one it starts
        // from. That is why it can be stored as the held tag at the end.
        QCOMPARE(reply.etag, whole.etag);
        if (reply.status == 304) {
            QCOMPARE(held.etag, whole.etag);
            QVERIFY(reply.body.isEmpty());
        } else {
            QCOMPARE(reply.status, 200);
            QCOMPARE(reply.contentEncoding, held.gzip ? QByteArray("gzip") : QByteArray());
            const QJsonDocument doc = QJsonDocument::fromJson(body(reply));
            QVERIFY2(doc.isObject(), "a version this process served is answered with its changes");
            QCOMPARE(doc.object()[QStringLiteral("changesSince")].toString().toLatin1(), held.etag);
            // The run creates only sites and comments, so no country can be new, while at least
            // one site must have changed.
            QVERIFY(doc.object()[QStringLiteral("countries")].toArray().isEmpty());
            QVERIFY(!doc.object()[QStringLiteral("sites")].toArray().isEmpty());
            // Sizes are compared as sent, so a gzip client compares compressed with compressed.
            QVERIFY(reply.body.size() < whole.body.size());
            QVERIFY(applyChanges(held.tree, doc.object()));
            ++changesAnswers;
        }
        // Arrays are equal only when their order is too, so a site or comment put in the wrong
        // place fails here even if nothing is missing.
        QCOMPARE(held.tree, expected);
        held.etag = reply.etag;
    }

    // Seeded creates through the servers in turn; after each, the next full request of every
    // server holds it, and the clients due bring their copies up to date.
    void randomCreates(std::vector<ServerProcess *> servers, unsigned seed, int steps)
    {
        // The standard fixes the numbers mt19937 gives for a seed, and they are used through plain
        // remainders, so a failing step can be repeated. Adding or removing a draw changes all
        // that follow it.
        std::mt19937 random(seed);
        QStringList sites;
        // The clients fall 1, 3, 7 and 40 creates behind, so answers range from a single change to
        // many merged ones, in both encodings.
        std::vector<HeldTree> clients = { { {}, {}, false, 1 }, { {}, {}, true, 3 }, { {}, {}, false, 7 }, { {}, {}, true, 40 } };
        for (std::size_t i = 0; i < clients.size(); ++i) {
            // With two processes, clients 0 and 2 start from the first and clients 1 and 3 from
            // the second.
            const auto reply = full(*servers[i % servers.size()], m_session, clients[i].gzip);
            QCOMPARE(reply.status, 200);
            clients[i].tree = QJsonDocument::fromJson(body(reply)).array();
            clients[i].etag = reply.etag;
        }
        for (const QJsonValue &country : clients[0].tree) {
            for (const QJsonValue &site : country.toObject()[QStringLiteral("sites")].toArray())
                sites << site.toObject()[QStringLiteral("index")].toString();
        }
        QVERIFY(!sites.isEmpty()); // comments are made on one of them
        int changesAnswers = 0;
        for (int step = 1; step <= steps; ++step) {
            // Drawn at random, so one process may write several times in a row.
            ServerProcess &writer = *servers[random() % servers.size()];
            QString index;
            // About one step in four makes a site; the others comment on one.
            bool isSite = random() % 4 == 0;
            // Site names that sort before, between and after the sample sites, with accents and
            // case that the order sets aside.
            static const char *const prefixes[] = { "Aardvark Pan", "Étang de Vic", "étang de vic", "Kakadu East",
                                                    "LAKE BOGORIA", "Łąka", "Zwin", "zz top" };
            // The step picks the prefix, so step 1 takes the second one and step 8 the first
            // again. The number at the end keeps names with the same prefix apart.
            const std::string siteName = std::string(prefixes[step % std::size(prefixes)]) + " step " + std::to_string(step);
            if (isSite) {
                std::vector<std::pair<std::string, amf::Value>> fields { { "site", amf::Value::string(siteName) },
                                                                         { "country", amf::Value::integer(1 + int(random() % 7)) } };
                if (random() % 2)
                    fields.push_back({ "observations", amf::Value::string("Seen at step " + std::to_string(step)) });
                index = createdIndex(writer.call("sites.createSite", withSession(m_session, std::move(fields))));
                // Later steps may comment on the new site too, so a client that lags can receive a
                // site it has never seen with comments already on it.
                sites << index;
            } else {
                const QString site = sites[qsizetype(random() % std::size_t(sites.size()))];
                index = createdIndex(writer.call("siteComments.createUpdatedComment",
                                                 withSession(m_session, { { "site", amf::Value::string(site.toStdString()) },
                                                                          { "comment", amf::Value::string("Comment " + std::to_string(step)) } })));
            }
            QVERIFY2(!index.isEmpty(), qPrintable(QStringLiteral("step %1").arg(step)));
            // Read your writes, whichever process is asked next.
            const QByteArray marker = "\"index\":\"" + index.toLatin1() + "\"";
            // The index alone could belong to another kind of object with the same number, so the
            // text is looked for as well. Its closing quote keeps "Comment 1" from matching
            // "Comment 12".
            const QByteArray text = isSite ? '"' + QByteArray::fromStdString(siteName) + '"'
                                           : "\"Comment " + QByteArray::number(step) + '"';
            for (ServerProcess *server : servers) {
                const QByteArray tree = body(full(*server, m_session, false));
                QVERIFY2(tree.contains(marker) && tree.contains(text), qPrintable(QStringLiteral("step %1").arg(step)));
            }
            for (std::size_t i = 0; i < clients.size(); ++i) {
                if (step % clients[i].every == 0) {
                    // The process asked may not be the one that gave the held tag, so with two of
                    // them each must recognise versions the other served.
                    bringUpToDate(*servers[random() % servers.size()], m_session, clients[i], changesAnswers);
                    // A failed QCOMPARE in bringUpToDate returns only from that function, so
                    // without this check the run would go on with a stale copy.
                    if (QTest::currentTestFailed())
                        return;
                }
            }
        }
        // In 200 steps the clients are due 200, 66, 28 and 5 times, 299 in all. More answers than
        // steps means that clients which lag by several creates got changes too, not only the one
        // that asks after every step.
        QVERIFY(changesAnswers > steps);
        // Nothing but the first read took the whole tree in.
        for (ServerProcess *server : servers)
            QCOMPARE(server->errorOutput().count("read the whole country tree"), 1);
    }

private slots:
    void initTestCase() { QVERIFY2(m_postgres.start(), qPrintable(m_postgres.error())); }
    void cleanupTestCase() { QVERIFY2(m_postgres.stop(), qPrintable(m_postgres.error())); }

    void clientsFollowTheTree_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("processes");
        QTest::newRow("sqlite, one process") << QStringLiteral("sqlite") << 1;
        QTest::newRow("postgresql, two processes") << QStringLiteral("postgresql") << 2;
    }

    void clientsFollowTheTree()
    {
        QFETCH(QString, backend);
        QFETCH(int, processes);
        std::vector<std::unique_ptr<ServerProcess>> servers;
        // The number of processes counts only here; the SQLite branch starts one whatever the row
        // says.
        if (backend == QLatin1String("postgresql")) {
            const QString name = QStringLiteral("follow");
            QVERIFY2(m_postgres.createDatabase(name), qPrintable(m_postgres.error()));
            // All processes get the URI of the same database, so what one writes the others must
            // show.
            for (int i = 0; i < processes; ++i)
                servers.push_back(std::make_unique<ServerProcess>(m_postgres.uri(name)));
        } else {
            servers.push_back(std::make_unique<ServerProcess>());
        }
        // The account is made through the first process's object before any process runs. The same
        // session then serves them all, since they share the database.
        m_session = servers.front()->addAccount(QStringLiteral("1"));
        QVERIFY(!m_session.isEmpty());
        // Plain pointers for randomCreates; servers keeps the ownership and outlives the call.
        std::vector<ServerProcess *> running;
        for (auto &server : servers) {
            QVERIFY(server->start());
            running.push_back(server.get());
        }
        randomCreates(running, 20261225, 200);
    }

    void sinceAnswers_data()
    {
        QTest::addColumn<QString>("since"); // {old}, {current} and {gzip} stand for tags
        QTest::addColumn<bool>("gzip");
        QTest::addColumn<QByteArray>("ifNoneMatch");
        QTest::addColumn<QString>("answer"); // "304", "changes" or "full"
        QTest::newRow("the current tag") << QStringLiteral("{current}") << false << QByteArray() << "304";
        // Each encoding has its own tag, but both name the same version, so there is nothing to
        // send.
        QTest::newRow("the current tag of the other encoding") << QStringLiteral("{gzip}") << false << QByteArray() << "304";
        // The client says it already holds the current version, which counts for more than the
        // older tag in since.
        QTest::newRow("If-None-Match on the current tag first") << QStringLiteral("{old}") << false << QByteArray("{current}") << "304";
        QTest::newRow("an older version") << QStringLiteral("{old}") << false << QByteArray() << "changes";
        QTest::newRow("an older version, gzip") << QStringLiteral("{old}") << true << QByteArray() << "changes";
        // An If-None-Match that names an outdated version must not keep the changes from being
        // sent.
        QTest::newRow("an older version, If-None-Match on it") << QStringLiteral("{old}") << false << QByteArray("{old}") << "changes";
        QTest::newRow("an unknown tag") << QStringLiteral("\"0123456789abcdef0123456789abcdef\"") << false << QByteArray() << "full";
        // This stands for the old tag with its first and last characters, the quotes, cut off.
        QTest::newRow("a tag without quotes") << QStringLiteral("{bare}") << false << QByteArray() << "full";
        QTest::newRow("a weak tag") << QStringLiteral("W/{old}") << false << QByteArray() << "full";
        QTest::newRow("empty") << QString() << true << QByteArray() << "full";
    }

    void sinceAnswers()
    {
        QFETCH(QString, since);
        QFETCH(bool, gzip);
        QFETCH(QByteArray, ifNoneMatch);
        QFETCH(QString, answer);
        ServerProcess server;
        const QString session = server.addAccount(QStringLiteral("1"));
        QVERIFY(server.start());
        // This read has to come before the create: it makes the version one that this process has
        // served, and its tag the old one.
        const QByteArray old = full(server, session, false).etag;
        // Exactly one create lies between the old and the current tag, so a changes answer must
        // hold one site.
        QVERIFY(!createdIndex(server.call("sites.createSite", withSession(session, { { "site", amf::Value::string("New") },
                                                                                    { "country", amf::Value::integer(3) } })))
                     .isEmpty());
        // Fetched in the row's own encoding, so that its tag and body can be compared directly
        // with the reply's.
        const auto current = full(server, session, gzip);
        const QByteArray currentTag = full(server, session, false).etag;
        const QByteArray gzipTag = full(server, session, true).etag;
        // Takes its text by value, as replace works in place. Text without a placeholder, such as
        // the unknown tag, comes back unchanged.
        const auto fill = [&](QByteArray text) {
            return text.replace("{old}", old).replace("{current}", currentTag).replace("{gzip}", gzipTag)
                .replace("{bare}", old.mid(1, old.size() - 2));
        };
        QList<QPair<QByteArray, QByteArray>> headers = encoding(gzip);
        // An empty column leaves the header out altogether instead of sending it empty.
        if (!ifNoneMatch.isEmpty())
            headers.append({ "If-None-Match", fill(ifNoneMatch) });
        const auto reply = server.get(sinceUrl(server, session, fill(since.toLatin1())), headers);

        // Whichever kind of answer it is, it carries the current tag for the encoding asked for,
        // even when since held the other encoding's tag.
        QCOMPARE(reply.etag, current.etag);
        QCOMPARE(header(reply, "Vary"), QByteArray("Accept-Encoding"));
        QCOMPARE(header(reply, "Cache-Control"), QByteArray("private, no-cache"));
        if (answer == QLatin1String("304")) {
            QCOMPARE(reply.status, 304);
            QVERIFY(reply.body.isEmpty());
            return;
        }
        QCOMPARE(reply.status, 200);
        QVERIFY(reply.contentType.startsWith("application/json"));
        QCOMPARE(reply.contentEncoding, gzip ? QByteArray("gzip") : QByteArray());
        if (answer == QLatin1String("full")) {
            // Compared as sent, so in the gzip row the compressed bytes must match as well.
            QCOMPARE(reply.body, current.body);
            return;
        }
        const QJsonObject changes = QJsonDocument::fromJson(body(reply)).object();
        // keys() returns the names sorted, so the expected list is alphabetical, and any further
        // member would fail the comparison.
        QCOMPARE(changes.keys(), (QStringList { "changesSince", "countries", "sites" }));
        QCOMPARE(changes[QStringLiteral("changesSince")].toString().toLatin1(), old);
        QCOMPARE(changes[QStringLiteral("sites")].toArray().size(), 1);
        QCOMPARE(changes[QStringLiteral("sites")].toArray()[0].toObject()[QStringLiteral("site")].toString(), QStringLiteral("New"));
    }

    void sinceIsCheckedAfterTheSession()
    {
        ServerProcess server;
        const QString session = server.addAccount(QStringLiteral("1"));
        QVERIFY(server.start());
        const QByteArray tag = full(server, session, false).etag;
        // The tag is the current one and would get a 304 with a good session, so only the session
        // can be the reason for the refusal.
        const auto refused = server.get(sinceUrl(server, QStringLiteral("0123456789abcdef0123456789abcd"), tag));
        QCOMPARE(refused.status, 403);
        QVERIFY(refused.etag.isEmpty());
    }

    void aTagFromBeforeARestartGetsTheWholeTree()
    {
        ServerProcess server;
        const QString session = server.addAccount(QStringLiteral("1"));
        QVERIFY(server.start());
        const QByteArray before = full(server, session, false).etag;
        QVERIFY(!createdIndex(server.call("sites.createSite", withSession(session, { { "site", amf::Value::string("Made before") },
                                                                                    { "country", amf::Value::integer(1) } })))
                     .isEmpty());
        // Shows that the running process still answers this tag with changes, an object, so the
        // array after the restart comes from the restart and not from the tag.
        const QByteArray beforeRestart = server.get(sinceUrl(server, session, before)).body;
        QVERIFY(QJsonDocument::fromJson(beforeRestart).isObject());
        QCOMPARE(server.stop(), 0);
        QVERIFY(server.start());
        const auto reply = server.get(sinceUrl(server, session, before));
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.body, full(server, session, false).body);
        QVERIFY(QJsonDocument::fromJson(reply.body).isArray());
        // The tree as it is now is known again by its tag, which the restart kept.
        const QByteArray now = reply.etag;
        // The process has served this version since it started, so the tag is recognised and
        // nothing has changed.
        QCOMPARE(server.get(sinceUrl(server, session, now)).status, 304);
    }
};

QTEST_GUILESS_MAIN(TestServerChanges)
#include "tst_server_changes.moc"

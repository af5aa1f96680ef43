// The store's behaviour, one table of cases run against both backends: a SQLite file and
// a PostgreSQL server started for this test.
#include "PostgresInstance.h"

#include "BirdingStore.h"
#include "CountryTreeJson.h"
#include "PgConnection.h"
#include "SampleData.h"
#include "SessionToken.h"
#include "SqliteDatabase.h"

#include <QTest>

#include <atomic>
#include <functional>
#include <set>
#include <thread>

using namespace tarvelo::server;

namespace {

// A store on a database of its own; `database` opens further handles on the same data,
// as another server process would.
struct FreshStore
{
    std::unique_ptr<BirdingStore> store;
    std::string database;
};

std::string tree(BirdingStore &store)
{
    return CountryTreeJson::build(store.content(BirdingStore::Parts::Tree));
}

NewSite siteIn(std::int64_t country, const std::string &name)
{
    NewSite site;
    site.country = country;
    site.site = name;
    return site;
}

} // namespace

class TestBirdingStore : public QObject
{
    Q_OBJECT

public:
    using Case = void (TestBirdingStore::*)(FreshStore &);

private:
    PostgresInstance m_postgres;
    QTemporaryDir m_files;
    int m_created = 0;

    // A new, empty database of the backend that nothing has opened yet; empty on failure.
    std::string freshDatabase(const QString &backend)
    {
        const QString name = QStringLiteral("case_%1").arg(++m_created);
        if (backend == QLatin1String("postgresql"))
            return m_postgres.createDatabase(name) ? m_postgres.uri(name).toStdString() : std::string();
        return m_files.filePath(name + QStringLiteral(".db")).toStdString();
    }

    FreshStore fresh(const QString &backend)
    {
        const std::string database = freshDatabase(backend);
        if (database.empty())
            return {};
        try {
            return { openBirdingStore(database, 4), database };
        } catch (const std::exception &e) {
            qWarning("cannot open a new database: %s", e.what());
            return {};
        }
    }

    // Writes a schema version from the future straight into the database.
    static void pretendNewerSchema(const std::string &database)
    {
        if (namesPostgresDatabase(database)) {
            PgConnection db(database);
            db.run("UPDATE schema_version SET version = 999");
        } else {
            SqliteDatabase db(database);
            db.setUserVersion(999);
        }
    }

    void accountsAndSessions(FreshStore &s)
    {
        const std::string digest = SessionToken::digest("the-session");
        QVERIFY(s.store->addAccount("1", digest));
        QVERIFY(!s.store->addAccount("1", SessionToken::digest("another")));
        QVERIFY(s.store->addAccount("2", SessionToken::digest("second")));
        QCOMPARE(s.store->accountCount(), 2);
        QVERIFY(s.store->sessionIsValid("1", "the-session"));
        QVERIFY(!s.store->sessionIsValid("1", "another")); // the refused second account changed nothing
        QVERIFY(!s.store->sessionIsValid("2", "the-session"));
        QVERIFY(!s.store->sessionIsValid("3", "the-session"));
        QVERIFY(!s.store->sessionIsValid("1' OR '1'='1", "the-session"));
    }

    void siteWithObservationsOpensWithThem(FreshStore &s)
    {
        QVERIFY(SampleData::loadIntoEmpty(*s.store));
        NewSite site = siteIn(3, "Gravel pit");
        site.date = "1 June 2026";
        site.observations = "Two Ospreys fishing";
        site.description = "";
        site.author = "Ana";
        const CreateResult created = s.store->createSite(site);
        QCOMPARE(created.outcome, CreateOutcome::Created);
        const BirdingContent content = s.store->content(BirdingStore::Parts::Tree);
        QCOMPARE(created.index, std::int64_t(content.sites.size())); // numbered after the sample's sites
        const auto found = std::find_if(content.sites.begin(), content.sites.end(),
                                        [&](const SiteRecord &r) { return r.index == created.index; });
        QVERIFY(found != content.sites.end());
        QCOMPARE(found->country, std::int64_t(3));
        QCOMPARE(found->observations, site.observations);
        QCOMPARE(found->description, std::optional<std::string>("")); // empty stays empty
        QVERIFY(!found->location); // absent stays absent
        const auto first = std::find_if(content.comments.begin(), content.comments.end(),
                                        [&](const CommentRecord &c) { return c.site == created.index; });
        QVERIFY(first != content.comments.end());
        QCOMPARE(first->comment, site.observations);
        QCOMPARE(first->author, site.author);
        QCOMPARE(first->date, site.date);
    }

    void siteWithoutObservationsHasNoComment(FreshStore &s)
    {
        QVERIFY(SampleData::loadIntoEmpty(*s.store));
        NewSite empty = siteIn(1, "Quiet corner");
        empty.observations = "";
        empty.author = "Nobody signs";
        const std::int64_t a = s.store->createSite(empty).index;
        const std::int64_t b = s.store->createSite(siteIn(1, "No form fields")).index;
        for (const CommentRecord &c : s.store->content(BirdingStore::Parts::Tree).comments)
            QVERIFY(c.site != a && c.site != b);
    }

    void refusalsWriteNothing(FreshStore &s)
    {
        QVERIFY(SampleData::loadIntoEmpty(*s.store));
        const std::string before = tree(*s.store);
        const std::uint64_t stamp = s.store->changeStamp();
        QCOMPARE(s.store->createSite(siteIn(99, "Nowhere")).outcome, CreateOutcome::UnknownCountry);
        QCOMPARE(s.store->createSite(siteIn(0, "Nowhere")).outcome, CreateOutcome::UnknownCountry);
        QCOMPARE(s.store->createComment({ 99999, "d", "c", "a" }).outcome, CreateOutcome::UnknownSite);
        QCOMPARE(s.store->createComment({ -1, "d", "c", "a" }).outcome, CreateOutcome::UnknownSite);
        QCOMPARE(tree(*s.store), before);
        QCOMPARE(s.store->changeStamp(), stamp);
    }

    void commentsNewestFirst(FreshStore &s)
    {
        QVERIFY(SampleData::loadIntoEmpty(*s.store));
        const std::int64_t older = s.store->createComment({ 2, "3 July", "first", "Joseph" }).index;
        const std::int64_t newer = s.store->createComment({ 2, "4 July", "second", std::nullopt }).index;
        QVERIFY(newer > older);
        std::vector<std::int64_t> order;
        for (const CommentRecord &c : s.store->content(BirdingStore::Parts::Tree).comments) {
            if (c.site == 2)
                order.push_back(c.index);
        }
        QVERIFY(order.size() >= 2);
        QCOMPARE(order[0], newer);
        QCOMPARE(order[1], older);
        QVERIFY(std::is_sorted(order.rbegin(), order.rend()));
    }

    void textsKeptByteForByte(FreshStore &s)
    {
        QVERIFY(SampleData::loadIntoEmpty(*s.store));
        const std::vector<std::string> texts = {
            std::string("before\0after", 12), "'; DROP TABLE sites; --", "Doñana, Białowieża, 東京, 🦜",
            "back\\slash \\x00 $1 %s", "tab\tline\nreturn\r\n", "",
        };
        for (const std::string &text : texts) {
            NewSite site = siteIn(4, text);
            site.location = text;
            site.observations = text + "!";
            site.author = text;
            const std::int64_t index = s.store->createSite(site).index;
            const BirdingContent content = s.store->content(BirdingStore::Parts::Tree);
            const auto found = std::find_if(content.sites.begin(), content.sites.end(),
                                            [&](const SiteRecord &r) { return r.index == index; });
            QVERIFY(found != content.sites.end());
            QCOMPARE(found->site, std::optional(text));
            QCOMPARE(found->location, std::optional(text));
            QCOMPARE(found->observations, std::optional(text + "!"));
        }
        QCOMPARE(s.store->content(BirdingStore::Parts::Tree).countries.size(), std::size_t(7));
    }

    void fillOnlyWhenEmpty(FreshStore &s)
    {
        QVERIFY(s.store->addAccount("1", SessionToken::digest("kept")));
        // Accounts do not stop the sample data, but any content does.
        QVERIFY(SampleData::loadIntoEmpty(*s.store));
        QVERIFY(!SampleData::loadIntoEmpty(*s.store));
        const BirdingContent everything = s.store->content(BirdingStore::Parts::Everything);
        QCOMPARE(everything.storeItems.size(), std::size_t(6));
        QCOMPARE(everything.accounts.size(), std::size_t(1));

        // A copy target must hold nothing at all, not even an account.
        const QString backend = QString::fromLatin1(QTest::currentDataTag()).section(':', 0, 0);
        FreshStore withAccount = fresh(backend);
        QVERIFY(withAccount.store);
        QVERIFY(withAccount.store->addAccount("9", SessionToken::digest("x")));
        QVERIFY(!withAccount.store->fillIfEmpty(everything, BirdingStore::EmptyRule::NothingAtAll));
        QCOMPARE(withAccount.store->content(BirdingStore::Parts::Tree).countries.size(), std::size_t(0));

        FreshStore target = fresh(backend);
        QVERIFY(target.store->fillIfEmpty(everything, BirdingStore::EmptyRule::NothingAtAll));
        QCOMPARE(tree(*target.store), tree(*s.store));
        QVERIFY(target.store->sessionIsValid("1", "kept"));
        QCOMPARE(target.store->storeItems().size(), std::size_t(6));
        QCOMPARE(target.store->storeItems().front().title, s.store->storeItems().front().title);
        // New records continue after the copied numbers.
        QCOMPARE(target.store->createSite(siteIn(1, "After the copy")).index, std::int64_t(everything.sites.size() + 1));
        QCOMPARE(target.store->createComment({ 1, {}, "c", {} }).index, std::int64_t(everything.comments.size() + 1));
    }

    void otherHandlesSeeChanges(FreshStore &s)
    {
        QVERIFY(SampleData::loadIntoEmpty(*s.store));
        const auto other = openBirdingStore(s.database, 2);
        const std::uint64_t stamp = other->changeStamp();
        QCOMPARE(s.store->changeStamp(), stamp);
        (void)other->storeItems();
        QCOMPARE(other->changeStamp(), stamp); // reads change nothing
        const std::int64_t index = s.store->createSite(siteIn(5, "Seen elsewhere")).index;
        QVERIFY(other->changeStamp() != stamp);
        QVERIFY(tree(*other).find("Seen elsewhere") != std::string::npos);
        const std::uint64_t afterSite = other->changeStamp();
        QCOMPARE(other->createComment({ index, {}, "from the other side", {} }).outcome, CreateOutcome::Created);
        QVERIFY(s.store->changeStamp() != afterSite);
    }

    void concurrentCreatesLandOnce(FreshStore &s)
    {
        QVERIFY(SampleData::loadIntoEmpty(*s.store));
        const auto other = openBirdingStore(s.database, 4);
        const std::size_t sitesBefore = s.store->content(BirdingStore::Parts::Tree).sites.size();
        constexpr int kThreads = 4;
        constexpr int kEach = 25;
        std::vector<std::vector<std::int64_t>> indexes(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                BirdingStore &store = t % 2 ? *other : *s.store;
                for (int i = 0; i < kEach; ++i) {
                    const CreateResult r = store.createSite(siteIn(6, "Concurrent " + std::to_string(t * kEach + i)));
                    indexes[t].push_back(r.outcome == CreateOutcome::Created ? r.index : 0);
                }
            });
        }
        for (std::thread &t : threads)
            t.join();
        std::set<std::int64_t> distinct;
        for (const auto &list : indexes)
            distinct.insert(list.begin(), list.end());
        QCOMPARE(distinct.size(), std::size_t(kThreads * kEach));
        QVERIFY(!distinct.contains(0));
        const BirdingContent content = other->content(BirdingStore::Parts::Tree);
        QCOMPARE(content.sites.size(), sitesBefore + kThreads * kEach);
    }

    void processesStartingTogetherFillOnce(FreshStore &s)
    {
        // Several servers started at once on a new database: each upgrades the schema and
        // offers the sample data; the schema is made once and the data lands once.
        const std::string database = freshDatabase(QString::fromLatin1(QTest::currentDataTag()).section(':', 0, 0));
        QVERIFY(!database.empty());
        constexpr int kProcesses = 4;
        std::atomic<int> loaded { 0 };
        std::atomic<int> failed { 0 };
        std::vector<std::thread> starting;
        for (int i = 0; i < kProcesses; ++i) {
            starting.emplace_back([&] {
                try {
                    const auto store = openBirdingStore(database, 1);
                    if (SampleData::loadIntoEmpty(*store))
                        ++loaded;
                } catch (const std::exception &e) {
                    qWarning("start failed: %s", e.what());
                    ++failed;
                }
            });
        }
        for (std::thread &t : starting)
            t.join();
        QCOMPARE(failed.load(), 0);
        QCOMPARE(loaded.load(), 1);
        s.store = openBirdingStore(database, 1);
        QCOMPARE(s.store->content(BirdingStore::Parts::Tree).countries.size(), std::size_t(7));
        QCOMPARE(s.store->storeItems().size(), std::size_t(6));
    }

    void reopeningKeepsDataAndRefusesNewerSchema(FreshStore &s)
    {
        QVERIFY(SampleData::loadIntoEmpty(*s.store));
        const std::string before = tree(*s.store);
        s.store.reset();
        QCOMPARE(tree(*openBirdingStore(s.database, 1)), before);
        pretendNewerSchema(s.database);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, openBirdingStore(s.database, 1));
    }

    struct NamedCase
    {
        const char *name;
        Case run;
    };
    static const std::vector<NamedCase> &cases()
    {
        static const std::vector<NamedCase> list = {
            { "accounts and sessions", &TestBirdingStore::accountsAndSessions },
            { "a site with observations opens with them", &TestBirdingStore::siteWithObservationsOpensWithThem },
            { "a site without observations has no comment", &TestBirdingStore::siteWithoutObservationsHasNoComment },
            { "refusals write nothing", &TestBirdingStore::refusalsWriteNothing },
            { "comments newest first", &TestBirdingStore::commentsNewestFirst },
            { "texts kept byte for byte", &TestBirdingStore::textsKeptByteForByte },
            { "fill only when empty", &TestBirdingStore::fillOnlyWhenEmpty },
            { "other handles see changes", &TestBirdingStore::otherHandlesSeeChanges },
            { "concurrent creates land once", &TestBirdingStore::concurrentCreatesLandOnce },
            { "processes starting together fill once", &TestBirdingStore::processesStartingTogetherFillOnce },
            { "reopening keeps data and refuses a newer schema", &TestBirdingStore::reopeningKeepsDataAndRefusesNewerSchema },
        };
        return list;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_files.isValid());
        QVERIFY2(m_postgres.start(), qPrintable(m_postgres.error()));
    }

    void cleanupTestCase() { QVERIFY2(m_postgres.stop(), qPrintable(m_postgres.error())); }

    void behaviour_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("caseNumber");
        for (std::size_t i = 0; i < cases().size(); ++i) {
            for (const char *backend : { "sqlite", "postgresql" })
                QTest::addRow("%s: %s", backend, cases()[i].name) << QString::fromLatin1(backend) << int(i);
        }
    }

    void connectionSettings_data()
    {
        QTest::addColumn<QString>("uriOptions");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("expected");
        QTest::newRow("connect timeout") << QString() << "connect_timeout" << "5";
        QTest::newRow("keepalives on") << QString() << "keepalives" << "1";
        QTest::newRow("keepalive idle") << QString() << "keepalives_idle" << "10";
        QTest::newRow("keepalive interval") << QString() << "keepalives_interval" << "5";
        QTest::newRow("keepalive count") << QString() << "keepalives_count" << "3";
        QTest::newRow("TCP user timeout") << QString() << "tcp_user_timeout" << "30000";
        QTest::newRow("the URI's keepalive idle wins") << "&keepalives_idle=120" << "keepalives_idle" << "120";
        QTest::newRow("the URI's TCP user timeout wins") << "&tcp_user_timeout=0" << "tcp_user_timeout" << "0";
        QTest::newRow("the URI turns keepalives off") << "&keepalives=0" << "keepalives" << "0";
        QTest::newRow("the URI's connect timeout wins") << "&connect_timeout=2" << "connect_timeout" << "2";
        QTest::newRow("the password is never given out") << "&password=secret" << "password" << "";
    }

    void connectionSettings()
    {
        // The settings that keep a vanished database host from holding a request thread.
        QFETCH(QString, uriOptions);
        QFETCH(QString, keyword);
        QFETCH(QString, expected);
        PgConnection db(m_postgres.uri(QStringLiteral("postgres")).toStdString() + uriOptions.toStdString());
        QCOMPARE(QString::fromStdString(db.option(keyword.toStdString())), expected);
    }

    void statementTimeoutIsSetOnTheServer()
    {
        PgConnection db(m_postgres.uri(QStringLiteral("postgres")).toStdString());
        QCOMPARE(QString::fromLatin1(db.exec("SELECT current_setting('statement_timeout')::bytea").bytes(0, 0)),
                 QStringLiteral("30s"));
    }

    void behaviour()
    {
        QFETCH(QString, backend);
        QFETCH(int, caseNumber);
        FreshStore store = fresh(backend);
        QVERIFY2(store.store, qPrintable(m_postgres.error()));
        (this->*cases()[std::size_t(caseNumber)].run)(store);
    }
};

QTEST_GUILESS_MAIN(TestBirdingStore)
#include "tst_birding_store.moc"

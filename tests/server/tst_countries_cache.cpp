// The /countries answer cache on a real store: its pieces against a tree written whole, what
// a create makes anew, and what readers see while an update is held at a gate the test opens.
#include "server/GzipMembers.h"
#include "server/PostgresInstance.h"

#include "BirdingStore.h"
#include "ChangesSinceJson.h"
#include "CountriesCache.h"
#include "CountryTreeJson.h"
#include "SampleData.h"
#include "SqliteDatabase.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <condition_variable>
#include <algorithm>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>

using namespace tarvelo::server;

namespace {

using Answer = std::shared_ptr<const CountriesAnswer>;

std::optional<std::string> inflateMembers(const std::string &gzip)
{
    const QByteArray out = gunzipMembers(QByteArray::fromStdString(gzip));
    return out.isEmpty() && !gzip.empty() ? std::nullopt : std::optional(out.toStdString());
}

std::string wholeTree(BirdingStore &store)
{
    return CountryTreeJson::build(store.content(BirdingStore::Parts::Tree));
}

NewSite siteIn(std::int64_t country, std::string name, std::optional<std::string> observations = {})
{
    NewSite site;
    site.country = country;
    site.site = std::move(name);
    site.observations = std::move(observations);
    site.author = "Ana";
    return site;
}

// Reads of the store that wait, once they have read, while the gate is shut, until the
// test lets them through; a read can be made to fail instead.
class Gate
{
public:
    void shut()
    {
        std::lock_guard lock(m_mutex);
        m_shut = true;
    }
    // Lets the reads through, the held ones and all after.
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_shut = false;
        m_cv.notify_all();
    }
    // The next `count` reads fail.
    void failNext(int count = 1)
    {
        std::lock_guard lock(m_mutex);
        m_failures = count;
    }
    bool awaitHeld(int count)
    {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::seconds(20), [&] { return m_held >= count; });
    }

    void pass()
    {
        std::unique_lock lock(m_mutex);
        ++m_held;
        m_cv.notify_all();
        m_cv.wait(lock, [&] { return !m_shut; });
        if (m_failures > 0) {
            --m_failures;
            throw std::runtime_error("database unavailable");
        }
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_shut = false;
    int m_failures = 0;
    int m_held = 0;
};

// A SQLite store with the sample data and a cache on it whose reads pass a gate. The gate
// is opened before the cache goes (its destructor waits for the first read), and readers
// started with read() are waited for, so a failed check cannot hang the test.
struct GatedCache
{
    explicit GatedCache(std::size_t versionsKept = CountriesCache::kVersionsKept, bool shutAtStart = false)
        : store(openBirdingStore(dir.filePath(QStringLiteral("tree.db")).toStdString(), 4))
    {
        if (!SampleData::loadIntoEmpty(*store))
            qFatal("the sample data did not load");
        if (shutAtStart)
            whole.shut();
        cache.emplace(CountriesCache::Source { [this] {
                                                  NumberedTree tree = store->numberedTree();
                                                  whole.pass();
                                                  return tree;
                                              },
                                               [this](std::uint64_t after) {
                                                   TreeChanges changes = store->changesAfter(after);
                                                   changes_.pass();
                                                   return changes;
                                               },
                                               [this] { return store->changeStamp(); } },
                      versionsKept);
    }
    ~GatedCache()
    {
        whole.open();
        changes_.open();
        for (auto &reader : readers) {
            if (reader.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
                qFatal("a reader of the country tree is still waiting");
        }
        cache.reset();
    }

    // A reader with the stamp as it is now, on a thread of its own.
    std::shared_future<Answer> read()
    {
        const CountriesCache::Arrival arrival = cache->arrive();
        const std::uint64_t stamp = store->changeStamp();
        readers.push_back(std::async(std::launch::async, [this, arrival, stamp] { return cache->current(arrival, stamp); }).share());
        return readers.back();
    }
    std::int64_t createSite(const std::string &name)
    {
        return store->createSite(siteIn(2, name)).index;
    }

    QTemporaryDir dir;
    std::unique_ptr<BirdingStore> store;
    Gate whole;
    Gate changes_;
    std::optional<CountriesCache> cache;
    std::vector<std::shared_future<Answer>> readers;
};

bool waiting(const std::shared_future<Answer> &reader)
{
    return reader.wait_for(std::chrono::milliseconds(50)) == std::future_status::timeout;
}

// The site objects of an answer of changes: its "sites" array cut at the top-level commas.
std::vector<std::string> siteObjects(const std::string &changes)
{
    const std::size_t start = changes.find("\"sites\":[");
    std::vector<std::string> out;
    if (start == std::string::npos)
        return out;
    int depth = 0;
    bool inString = false;
    std::size_t begin = 0;
    for (std::size_t i = start + 9; i < changes.size(); ++i) {
        const char c = changes[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '{' && depth++ == 0)
            begin = i;
        else if (c == '}' && --depth == 0)
            out.push_back(changes.substr(begin, i + 1 - begin));
        else if (c == ']' && depth == 0)
            break;
    }
    return out;
}

} // namespace

class TestCountriesCache : public QObject
{
    Q_OBJECT

private:
    PostgresInstance m_postgres;
    QTemporaryDir m_files;
    int m_created = 0;

    std::unique_ptr<BirdingStore> freshStore(const QString &backend)
    {
        const QString name = QStringLiteral("cache_%1").arg(++m_created);
        std::string database = m_files.filePath(name + QStringLiteral(".db")).toStdString();
        if (backend == QLatin1String("postgresql")) {
            if (!m_postgres.createDatabase(name))
                return nullptr;
            database = m_postgres.uri(name).toStdString();
        }
        auto store = openBirdingStore(database, 4);
        return SampleData::loadIntoEmpty(*store) ? std::move(store) : nullptr;
    }

private slots:
    void initTestCase() { QVERIFY2(m_postgres.start(), qPrintable(m_postgres.error())); }
    void cleanupTestCase() { QVERIFY2(m_postgres.stop(), qPrintable(m_postgres.error())); }

    void piecesAreTheWholeTree_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
        QTest::newRow("postgresql") << QStringLiteral("postgresql");
    }

    void piecesAreTheWholeTree()
    {
        // After every create the held answer, brought up to date piece by piece, is the
        // tree written whole from the same data, and its gzip members inflate to it.
        QFETCH(QString, backend);
        const auto store = freshStore(backend);
        QVERIFY2(store, qPrintable(m_postgres.error()));
        CountriesCache cache(CountriesCache::from(*store));
        std::int64_t made = 0;
        // The whole literal, its NUL included and nothing past its end.
        static constexpr char oddName[] = "NUL\0inside, Białowieża 🦜 '\"\\ \x01\xff";
        const std::vector<std::function<void()>> creates = {
            [&] { (void)store->createSite(siteIn(3, "With its first sighting", "Two ospreys")); },
            [&] { (void)store->createSite(siteIn(7, "Without one")); },
            [&] { (void)store->createComment({ 1, "1 May", "On the oldest site", "Ana" }); },
            [&] { made = store->createSite(siteIn(1, std::string(oddName, sizeof oddName - 1), "x")).index; },
            [&] { (void)store->createComment({ made, {}, std::nullopt, {} }); },
            [&] { (void)store->createComment({ 2, "2 May", std::string(5000, 'w'), "Ben" }); },
            [&] { (void)store->createComment({ 2, "3 May", "Again on the same site", "Ben" }); },
        };
        for (std::size_t step = 0; step <= creates.size(); ++step) {
            if (step > 0)
                creates[step - 1]();
            const Answer answer = cache.current();
            const std::string identity = answer->identityText();
            QVERIFY2(identity == wholeTree(*store), qPrintable(QStringLiteral("after step %1").arg(step)));
            QCOMPARE(answer->number, store->changeStamp());
            const std::optional<std::string> inflated = inflateMembers(answer->gzipText());
            QVERIFY(inflated);
            QVERIFY(*inflated == identity);
        }
        // A process reading the same data whole gets the same pieces, so the same tags.
        const Answer updated = cache.current();
        CountriesCache fresh(CountriesCache::from(*store));
        const Answer whole = fresh.current();
        QCOMPARE(whole->identityTag, updated->identityTag);
        QCOMPARE(whole->gzipTag, updated->gzipTag);
        QVERIFY(whole->gzipText() == updated->gzipText());
        QCOMPARE(cache.builds().whole, std::uint64_t(1));
    }

    void gzipToolInflatesTheJoinedMembers()
    {
        GatedCache held;
        held.createSite("One more");
        const Answer answer = held.cache->current();
        std::size_t members = 0;
        for (const auto run : answer->gzip)
            members += run.size();
        QVERIFY(members > 20);
        QProcess gzip;
        gzip.start(QStringLiteral("gzip"), { QStringLiteral("-dc") });
        QVERIFY(gzip.waitForStarted());
        const std::string bytes = answer->gzipText();
        gzip.write(bytes.data(), qint64(bytes.size()));
        gzip.closeWriteChannel();
        QVERIFY(gzip.waitForFinished(20000));
        QCOMPARE(gzip.exitCode(), 0);
        QVERIFY(gzip.readAllStandardOutput().toStdString() == answer->identityText());
    }

    void aCreateMakesOnlyItsSiteAnew()
    {
        GatedCache held;
        const Answer before = held.cache->current();
        const std::int64_t site = held.createSite("New on the list");
        QCOMPARE(held.store->createComment({ site, {}, "first", {} }).outcome, CreateOutcome::Created);
        const Answer after = held.cache->current();
        QVERIFY(after->identityText().find("New on the list") != std::string::npos);
        const CountriesCache::Builds builds = held.cache->builds();
        QCOMPARE(builds.whole, std::uint64_t(1));
        QCOMPARE(builds.updates, std::uint64_t(1));
        QCOMPARE(builds.sites, std::uint64_t(1));
        // Every other site is the very piece it was.
        std::size_t shared = 0;
        for (std::size_t c = 0; c < after->countries.size(); ++c) {
            for (const auto &piece : after->countries[c]->sites()) {
                for (const auto &old : before->countries[c]->sites())
                    shared += piece == old ? 1 : 0;
            }
        }
        std::size_t sitesBefore = 0;
        for (const auto &country : before->countries)
            sitesBefore += country->sites().size();
        QCOMPARE(shared, sitesBefore);
    }

    void aCommentCompressesOnlyItsSitesNewestRun()
    {
        // Runs of comments are cut counting from the oldest, so the runs before the newest
        // stay as they are; and the answers of changes take comments across runs.
        constexpr int perRun = int(SitePiece::kCommentsPerRun);
        GatedCache held;
        const std::int64_t site = held.createSite("Busy");
        int made = 0;
        const auto comment = [&](int count) {
            for (int end = made + count; made < end; ++made)
                QCOMPARE(held.store->createComment({ site, {}, "Comment " + std::to_string(made), {} }).outcome, CreateOutcome::Created);
        };
        comment(perRun - 4);
        const Answer before = held.cache->current();
        comment(10); // four to fill the first run, six in the next
        const Answer crossed = held.cache->current();
        comment(1);
        const Answer after = held.cache->current();
        QVERIFY(after->identityText() == wholeTree(*held.store));

        const auto busy = [&](const Answer &answer) {
            for (const auto &piece : answer->countries[1]->sites()) {
                if (piece->index == site)
                    return piece;
            }
            return std::shared_ptr<const SitePiece>();
        };
        QVERIFY(busy(crossed) && busy(after));
        QCOMPARE(busy(before)->members.size(), std::size_t(1));
        QCOMPARE(busy(crossed)->members.size(), std::size_t(2));
        QCOMPARE(busy(after)->members.size(), std::size_t(2));
        QVERIFY(busy(after)->members[0] != busy(crossed)->members[0]); // the head and the newest run, one comment more
        QCOMPARE(busy(after)->members[1], busy(crossed)->members[1]);   // the oldest run and the tail, the same piece

        // Since `before`: eleven comments, seven in the newest run and four in the one before.
        const BirdingContent content = held.store->content(BirdingStore::Parts::Tree);
        std::vector<CommentRecord> newest;
        for (const CommentRecord &c : content.comments) {
            if (c.site == site && newest.size() < 11)
                newest.push_back(c);
        }
        const SiteRecord &record = *std::find_if(content.sites.begin(), content.sites.end(),
                                                 [&](const SiteRecord &r) { return r.index == site; });
        std::string expected;
        CountryTreeJson::appendSite(expected, record, std::span(newest));
        QCOMPARE(siteObjects(ChangesSinceJson::build(*after, before->number, "x")), std::vector<std::string> { expected });
    }

    void aCountryOfManySitesInBlocks()
    {
        // Sites are cut into blocks where a site's number ends one, or after SiteBlock::kMaxSites:
        // a new site copies only the block it goes in (and, when that one grew past the most,
        // the few after it up to the next end); so does one that comes out of turn (a number
        // between held ones, put in by hand with its log row). Either way the answer is the
        // tree written whole, with the tags of a whole read.
        GatedCache held;
        SqliteDatabase db(held.dir.filePath(QStringLiteral("tree.db")).toStdString());
        for (int i = 0; i < 300; ++i)
            held.createSite("Many " + std::to_string(i));
        const Answer many = held.cache->current();
        const auto blocksOf = [](const Answer &answer) { return answer->countries[1]->blocks; };
        QVERIFY(blocksOf(many).size() >= 2);
        // Shared with the answer before: blocks kept whole.
        const auto kept = [&](const Answer &before, const Answer &after) {
            const auto held = blocksOf(before);
            std::size_t count = 0;
            for (const auto &block : blocksOf(after))
                count += std::size_t(std::count(held.begin(), held.end(), block));
            return count;
        };
        held.createSite("One more"); // after every held site of its country
        const Answer oneMore = held.cache->current();
        QVERIFY(kept(many, oneMore) + 1 >= blocksOf(many).size()); // the last one, unless it was full
        QVERIFY(blocksOf(oneMore).back() != blocksOf(many).back());
        held.createSite("Many 150 and a half"); // between held ones
        const Answer between = held.cache->current();
        QVERIFY(kept(oneMore, between) + 2 >= blocksOf(oneMore).size());
        QVERIFY(between->identityText() == wholeTree(*held.store));

        db.exec("INSERT INTO sites (id, country_id, site) VALUES (1000, 2, 'Far ahead');"
                "INSERT INTO tree_changes (site_id) VALUES (1000);");
        held.createSite("After the one far ahead");
        QVERIFY(held.cache->current()->identityText() == wholeTree(*held.store));
        db.exec("INSERT INTO sites (id, country_id, site) VALUES (500, 2, 'Out of turn');"
                "INSERT INTO tree_changes (site_id) VALUES (500);");
        QVERIFY(held.cache->current()->identityText() == wholeTree(*held.store));
        db.exec("INSERT INTO sites (id, country_id, site) VALUES (0, 2, 'Before all');"
                "INSERT INTO tree_changes (site_id) VALUES (0);");
        const Answer answer = held.cache->current();
        QVERIFY(answer->identityText() == wholeTree(*held.store));
        QCOMPARE(held.cache->builds().whole, std::uint64_t(1));
        CountriesCache fresh(CountriesCache::from(*held.store));
        QCOMPARE(fresh.current()->identityTag, answer->identityTag);
    }

    void aSiteBetweenHeldOnesMakesOnlyItselfAnew_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("place"); // among country 2's 3 + 130 sites
        QTest::newRow("first of the country, accented") << QStringLiteral("Ábaco") << 0;
        QTest::newRow("in the first block, lower case") << QStringLiteral("many 0 pond") << 3;
        QTest::newRow("in the last block, capitals before the held one of the same letters") << QStringLiteral("MANY 98") << 130;
        QTest::newRow("after every held one") << QStringLiteral("Zwin") << 133;
    }

    void aSiteBetweenHeldOnesMakesOnlyItselfAnew()
    {
        // Sites are held by name, in blocks counted from the country's first: a site put
        // between held ones shifts the blocks after it, but every held site's pieces and every
        // other country are kept as they were (only the site that lost its place as the first
        // gains a comma).
        QFETCH(QString, name);
        QFETCH(int, place);
        GatedCache held;
        for (int i = 0; i < 130; ++i)
            held.createSite("Many " + std::to_string(i));
        const Answer before = held.cache->current();
        const std::uint64_t madeBefore = held.cache->builds().sites;
        const std::int64_t created = held.createSite(name.toStdString());
        const Answer after = held.cache->current();
        QCOMPARE(held.cache->builds().sites - madeBefore, std::uint64_t(1));
        QVERIFY(after->identityText() == wholeTree(*held.store));
        QCOMPARE(after->countries.size(), before->countries.size());
        for (std::size_t c = 0; c < after->countries.size(); ++c) {
            if (c != 1)
                QCOMPARE(after->countries[c], before->countries[c]);
        }
        const auto sitesBefore = before->countries[1]->sites();
        const auto sitesAfter = after->countries[1]->sites();
        QCOMPARE(sitesAfter.size(), sitesBefore.size() + 1);
        QCOMPARE(sitesAfter[std::size_t(place)]->index, created);
        for (std::size_t i = 0; i < sitesBefore.size(); ++i) {
            const auto &now = sitesAfter[i < std::size_t(place) ? i : i + 1];
            QCOMPARE(now->index, sitesBefore[i]->index);
            if (!(place == 0 && i == 0))
                QCOMPARE(now->members, sitesBefore[i]->members);
        }
        CountriesCache fresh(CountriesCache::from(*held.store));
        QCOMPARE(fresh.current()->identityTag, after->identityTag);
    }

    void readersTheHeldTreeCoversDoNotWait()
    {
        GatedCache held;
        const Answer first = held.cache->current();
        const auto old = held.read(); // its stamp is that of the held tree
        QCOMPARE(old.get(), first);
        held.changes_.shut();
        held.createSite("Made elsewhere");
        const auto fresh = held.read();
        QVERIFY(held.changes_.awaitHeld(1));
        QVERIFY(waiting(fresh));
        // A reader whose stamp the held tree covers gets it at once, update or not.
        const CountriesCache::Arrival arrival = held.cache->arrive();
        QCOMPARE(held.cache->current(arrival, first->number), first);
        held.changes_.open();
        QVERIFY(fresh.get()->identityText().find("Made elsewhere") != std::string::npos);
    }

    void changesDuringAnUpdateAreTakenInByTheNextOne()
    {
        // One update at a time: the readers that come while one runs wait, and a single
        // update after it takes in everything they need.
        GatedCache held;
        (void)held.cache->current();
        held.changes_.shut();
        held.createSite("First");
        const auto first = held.read();
        QVERIFY(held.changes_.awaitHeld(1)); // read, and held before it is served
        std::vector<std::shared_future<Answer>> later;
        for (int i = 0; i < 5; ++i) {
            held.createSite("Later " + std::to_string(i));
            later.push_back(held.read());
        }
        for (const auto &reader : later)
            QVERIFY(waiting(reader));
        held.changes_.open();
        QVERIFY(first.get()->identityText().find("First") != std::string::npos);
        for (const auto &reader : later)
            QCOMPARE(reader.get()->number, held.store->changeStamp());
        QCOMPARE(held.cache->builds().updates, std::uint64_t(2));
        QCOMPARE(held.cache->builds().whole, std::uint64_t(1));
    }

    void aFailedFirstReadIsTriedAgainByTheNextReader()
    {
        GatedCache held(CountriesCache::kVersionsKept, /*shutAtStart=*/true);
        held.whole.failNext(2);
        QVERIFY(held.whole.awaitHeld(1));
        held.whole.open();
        // The reader tries again itself; when that fails too, it is told.
        const auto failing = held.read();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, (void)failing.get());
        const auto reader = held.read();
        QVERIFY(!reader.get()->identity.empty());
        QCOMPARE(held.cache->builds().whole, std::uint64_t(1));
    }

    void aFailedUpdateKeepsServingTheHeldAnswer()
    {
        GatedCache held;
        const Answer first = held.cache->current();
        held.createSite("Not yet");
        held.changes_.failNext();
        QCOMPARE(held.read().get(), first);
        const Answer next = held.read().get();
        QVERIFY(next->identityText().find("Not yet") != std::string::npos);
    }

    void whenTheLogCannotTellTheTreeIsReadWhole_data()
    {
        QTest::addColumn<QString>("sql"); // run behind the store's back after two creates
        QTest::newRow("a data load") << QStringLiteral("INSERT INTO tree_changes (site_id) VALUES (NULL)");
        QTest::newRow("a row deleted") << QStringLiteral("DELETE FROM tree_changes WHERE seq = (SELECT max(seq) - 1 FROM tree_changes)");
        QTest::newRow("the log emptied") << QStringLiteral("DELETE FROM tree_changes");
    }

    void whenTheLogCannotTellTheTreeIsReadWhole()
    {
        QFETCH(QString, sql);
        GatedCache held;
        const Answer first = held.cache->current();
        QVERIFY(held.cache->versionOf(first->identityTag));
        held.createSite("Before");
        held.createSite("Also before");
        SqliteDatabase(held.dir.filePath(QStringLiteral("tree.db")).toStdString()).exec(sql.toUtf8().constData());
        const Answer answer = held.read().get();
        QVERIFY(answer->identityText() == wholeTree(*held.store));
        QCOMPARE(held.cache->builds().whole, std::uint64_t(2));
        // Versions before the whole read cannot be told apart from it any more.
        QVERIFY(!held.cache->versionOf(first->identityTag));
        // And the log is followed again from there.
        held.createSite("After");
        QVERIFY(held.read().get()->identityText() == wholeTree(*held.store));
        QCOMPARE(held.cache->builds().whole, std::uint64_t(2));
    }

    void versionsAreForgottenOldestFirst()
    {
        GatedCache held(/*versionsKept=*/3);
        std::vector<Answer> versions { held.cache->current() };
        for (int i = 0; i < 3; ++i) {
            held.createSite("Version " + std::to_string(i));
            versions.push_back(held.cache->current());
        }
        QVERIFY(!held.cache->versionOf(versions[0]->identityTag));
        for (std::size_t v = 1; v < versions.size(); ++v) {
            QCOMPARE(held.cache->versionOf(versions[v]->identityTag), std::optional(versions[v]->number));
            QCOMPARE(held.cache->versionOf(versions[v]->gzipTag), std::optional(versions[v]->number));
        }
        QVERIFY(!held.cache->versionOf("\"" + versions[1]->identityTag + "\""));
    }

    void changesCarryTheSitesAsInTheTreeWithOnlyTheNewComments()
    {
        GatedCache held;
        const Answer before = held.cache->current();
        QCOMPARE(held.store->createComment({ 3, "7 May", "Newer", "Ana" }).outcome, CreateOutcome::Created);
        const std::int64_t created = held.store->createSite(siteIn(5, "Opened since", "A first sighting")).index;
        const Answer between = held.cache->current();
        QCOMPARE(held.store->createComment({ 3, "8 May", "Newest", "Ben" }).outcome, CreateOutcome::Created);
        const Answer now = held.cache->current();
        const std::string changes = ChangesSinceJson::build(*now, before->number, before->gzipTag);
        const std::string bareTag = before->gzipTag.substr(1, before->gzipTag.size() - 2);
        QVERIFY(changes.starts_with("{\"changesSince\":\"\\\"" + bareTag + "\\\"\",\"countries\":[],\"sites\":["));

        // Expected: each changed site written as the tree writes it, from the stored records,
        // with the comments added since (site 3) or all of them (the new site); tree order.
        const BirdingContent content = held.store->content(BirdingStore::Parts::Tree);
        std::vector<std::string> expected;
        for (const SiteRecord &site : content.sites) {
            if (site.index != 3 && site.index != created)
                continue;
            std::vector<CommentRecord> comments;
            for (const CommentRecord &comment : content.comments) {
                if (comment.site == site.index && (site.index == created || comment.comment == "Newer" || comment.comment == "Newest"))
                    comments.push_back(comment);
            }
            std::string text;
            CountryTreeJson::appendSite(text, site, comments);
            expected.push_back(text);
        }
        QCOMPARE(siteObjects(changes), expected);
        // Since the version between: site 3 with only the newest comment.
        const std::vector<std::string> sinceBetween = siteObjects(ChangesSinceJson::build(*now, between->number, "x"));
        QCOMPARE(sinceBetween.size(), std::size_t(1));
        QVERIFY(sinceBetween[0].find("Newest") != std::string::npos);
        QVERIFY(sinceBetween[0].find("Newer") == std::string::npos);
        QVERIFY(sinceBetween[0].starts_with(expected[0].substr(0, expected[0].find("\"comments\":["))));
    }
};

QTEST_GUILESS_MAIN(TestCountriesCache)
#include "tst_countries_cache.moc"

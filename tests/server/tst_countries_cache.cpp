// The /countries answer cache with a builder that the test holds and releases, so what
// readers and writers see while a rebuild runs is checked step by step.
#include <CountriesCache.h>

#include <QTest>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

using tarvelo::server::CountriesCache;

namespace {

// A tree builder whose builds wait until the test lets them finish.
class HeldBuilder
{
public:
    std::string build()
    {
        std::unique_lock lock(m_mutex);
        const int number = ++m_started;
        m_cv.notify_all();
        m_cv.wait(lock, [&] { return m_releaseAll || m_released >= number; });
        if (m_failNext) {
            m_failNext = false;
            throw std::runtime_error("database unavailable");
        }
        return "tree " + std::to_string(number);
    }

    // Waits until `count` builds have started.
    bool awaitStarted(int count)
    {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::seconds(20), [&] { return m_started >= count; });
    }
    void release(int count = 1)
    {
        std::lock_guard lock(m_mutex);
        m_released += count;
        m_cv.notify_all();
    }
    // Lets every build, held or still to come, finish at once.
    void releaseAll()
    {
        std::lock_guard lock(m_mutex);
        m_releaseAll = true;
        m_cv.notify_all();
    }
    void failNext()
    {
        std::lock_guard lock(m_mutex);
        m_failNext = true;
    }
    int started()
    {
        std::lock_guard lock(m_mutex);
        return m_started;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_started = 0;
    int m_released = 0;
    bool m_releaseAll = false;
    bool m_failNext = false;
};

// A cache on a held builder and a change stamp that the test moves. Held builds are let go
// before the cache is destroyed (its destructor waits for the build under way), and
// readers started with read() are waited for, so a failed check can never hang the test.
struct HeldCache
{
    explicit HeldCache(std::uint64_t firstStamp)
        : stamp(firstStamp)
    {
    }
    ~HeldCache()
    {
        builder.releaseAll();
        // A fresh build satisfies every reader still waiting.
        cache.invalidate();
        for (auto &reader : readers) {
            if (reader.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
                qFatal("a reader of the country tree is still waiting");
        }
    }
    std::shared_future<std::shared_ptr<const tarvelo::server::CountriesAnswer>> read()
    {
        readers.push_back(std::async(std::launch::async, [this] { return cache.current(); }).share());
        return readers.back();
    }
    // The number in "tree N": which build made the answer.
    static int treeNumber(const std::shared_ptr<const tarvelo::server::CountriesAnswer> &answer)
    {
        return std::stoi(answer->identity.substr(std::string("tree ").size()));
    }

    HeldBuilder builder;
    std::atomic<std::uint64_t> stamp;
    CountriesCache cache { [this] { return builder.build(); }, [this] { return stamp.load(); } };
    std::vector<std::shared_future<std::shared_ptr<const tarvelo::server::CountriesAnswer>>> readers;
};

enum class ForeignChange { DuringOwnWrite, WithOwnWrite, DuringOwnRebuild };

} // namespace

Q_DECLARE_METATYPE(ForeignChange)

class TestCountriesCache : public QObject
{
    Q_OBJECT

private slots:
    void readersGetThePreviousAnswerWhileTheNextIsBuilt()
    {
        HeldBuilder builder;
        CountriesCache cache([&] { return builder.build(); });
        QVERIFY(builder.awaitStarted(1));
        auto first = std::async(std::launch::async, [&] { return cache.current(); });
        builder.release();
        QCOMPARE(first.get()->identity, std::string("tree 1"));

        const auto generation = cache.invalidate();
        QVERIFY(builder.awaitStarted(2));
        // The rebuild is held: readers are not.
        QCOMPARE(cache.current()->identity, std::string("tree 1"));
        QVERIFY(!cache.awaitBuilt(generation, std::chrono::milliseconds(1)));
        builder.release();
        QVERIFY(cache.awaitBuilt(generation, std::chrono::seconds(20)));
        QCOMPARE(cache.current()->identity, std::string("tree 2"));
        QVERIFY(!cache.current()->gzip.empty());
    }

    void aBurstOfChangesCostsOneRebuild()
    {
        HeldBuilder builder;
        CountriesCache cache([&] { return builder.build(); });
        builder.release();
        QVERIFY(cache.awaitBuilt(1, std::chrono::seconds(20)));

        cache.invalidate();
        QVERIFY(builder.awaitStarted(2));
        std::uint64_t last = 0;
        for (int i = 0; i < 10; ++i)
            last = cache.invalidate();
        builder.release();
        QVERIFY(builder.awaitStarted(3));
        builder.release();
        QVERIFY(cache.awaitBuilt(last, std::chrono::seconds(20)));
        QCOMPARE(cache.current()->identity, std::string("tree 3"));
        QCOMPARE(builder.started(), 3);
    }

    void aFailedFirstBuildIsTriedAgainByTheNextReader()
    {
        HeldBuilder builder;
        builder.failNext();
        CountriesCache cache([&] { return builder.build(); });
        builder.release();
        QVERIFY(!cache.awaitBuilt(1, std::chrono::seconds(20)));

        // The reader waits for its retry; when that fails too, it is told.
        builder.failNext();
        auto failing = std::async(std::launch::async, [&] { return cache.current(); });
        QVERIFY(builder.awaitStarted(2));
        builder.release();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, (void)failing.get());

        auto reader = std::async(std::launch::async, [&] { return cache.current(); });
        QVERIFY(builder.awaitStarted(3));
        builder.release();
        QCOMPARE(reader.get()->identity, std::string("tree 3"));
    }

    void anotherProcessesChangeIsInTheNextAnswer()
    {
        // Only the store's change stamp tells of it: the reader that finds it moved waits
        // for the tree that holds it.
        HeldBuilder builder;
        std::atomic<std::uint64_t> stamp { 7 };
        CountriesCache cache([&] { return builder.build(); }, [&] { return stamp.load(); });
        builder.release();
        QCOMPARE(cache.current()->identity, std::string("tree 1"));

        stamp = 8;
        auto reader = std::async(std::launch::async, [&] { return cache.current(); });
        QVERIFY(builder.awaitStarted(2));
        QVERIFY(reader.wait_for(std::chrono::milliseconds(50)) == std::future_status::timeout);
        builder.release();
        QCOMPARE(reader.get()->identity, std::string("tree 2"));
    }

    void ownChangeKeepsReadersOnThePreviousAnswer()
    {
        HeldCache held(7);
        CountriesCache &cache = held.cache;
        held.builder.release();
        QCOMPARE(cache.current()->identity, std::string("tree 1"));
        {
            CountriesCache::LocalChange change(cache);
            held.stamp = 8; // the commit
            change.committed();
        }
        QVERIFY(held.builder.awaitStarted(2));
        QCOMPARE(cache.current()->identity, std::string("tree 1"));
        held.stamp = 7; // as a reader's probe read before the commit
        QCOMPARE(cache.current()->identity, std::string("tree 1"));
        held.stamp = 8;
        held.builder.release();
        QVERIFY(cache.awaitBuilt(cache.generation(), std::chrono::seconds(20)));
        QCOMPARE(cache.current()->identity, std::string("tree 2"));
        QCOMPARE(held.builder.started(), 2);
    }

    void aReaderDuringOwnWriteCannotTellItsCommitFromAnothers()
    {
        // Between the commit and the end of the write the stamp has moved, and it may have
        // moved for another process: the reader waits for a tree read after it asked.
        HeldCache held(7);
        held.builder.release();
        QCOMPARE(held.cache.current()->identity, std::string("tree 1"));
        std::shared_future<std::shared_ptr<const tarvelo::server::CountriesAnswer>> reader;
        {
            CountriesCache::LocalChange change(held.cache);
            held.stamp = 8;
            reader = held.read();
            QVERIFY(held.builder.awaitStarted(2));
            QVERIFY(reader.wait_for(std::chrono::milliseconds(50)) == std::future_status::timeout);
            change.committed();
        }
        held.builder.release();
        QCOMPARE(reader.get()->identity, std::string("tree 2"));
    }

    void anotherProcessesChangeIsNotTakenForOwn_data()
    {
        QTest::addColumn<ForeignChange>("when");
        QTest::addColumn<bool>("ownCommits");
        QTest::newRow("during own write, which commits") << ForeignChange::DuringOwnWrite << true;
        QTest::newRow("during own write, which is refused") << ForeignChange::DuringOwnWrite << false;
        QTest::newRow("with own write: both in the stamp at its end") << ForeignChange::WithOwnWrite << true;
        QTest::newRow("while own change is being built in") << ForeignChange::DuringOwnRebuild << true;
    }

    void anotherProcessesChangeIsNotTakenForOwn()
    {
        // Another process commits while this one has a write or a rebuild of its own under
        // way: the next reader's answer holds it, that is, comes from a build started after it.
        QFETCH(ForeignChange, when);
        QFETCH(bool, ownCommits);
        HeldCache held(7);
        held.builder.release();
        QCOMPARE(held.cache.current()->identity, std::string("tree 1"));

        int buildsBeforeForeign = 0;
        std::shared_future<std::shared_ptr<const tarvelo::server::CountriesAnswer>> reader;
        const auto foreignCommit = [&] {
            buildsBeforeForeign = held.builder.started();
            ++held.stamp;
        };
        {
            CountriesCache::LocalChange change(held.cache);
            if (when == ForeignChange::DuringOwnWrite) {
                foreignCommit();
                reader = held.read();
                // It needs a tree read after it asked and asks for one.
                QVERIFY(held.builder.awaitStarted(2));
                QVERIFY(reader.wait_for(std::chrono::milliseconds(50)) == std::future_status::timeout);
            }
            if (ownCommits) {
                ++held.stamp;
                if (when == ForeignChange::WithOwnWrite)
                    foreignCommit();
                change.committed();
            }
        }
        if (when == ForeignChange::DuringOwnRebuild) {
            // The rebuild of the own change has read the stamp and is held.
            QVERIFY(held.builder.awaitStarted(2));
            foreignCommit();
        }
        if (!reader.valid())
            reader = held.read();
        QVERIFY(reader.wait_for(std::chrono::milliseconds(50)) == std::future_status::timeout);
        held.builder.releaseAll();
        QVERIFY2(HeldCache::treeNumber(reader.get()) > buildsBeforeForeign, reader.get()->identity.c_str());
        // And the writer's own wait ends with a tree that holds both changes.
        QVERIFY(held.cache.awaitBuilt(held.cache.generation(), std::chrono::seconds(20)));
        QCOMPARE(held.cache.current()->stamp, held.stamp.load());
    }

    void aFailedRebuildKeepsServingTheOldAnswer()
    {
        HeldBuilder builder;
        CountriesCache cache([&] { return builder.build(); });
        builder.release();
        QVERIFY(cache.awaitBuilt(1, std::chrono::seconds(20)));
        builder.failNext();
        const auto generation = cache.invalidate();
        builder.release();
        QVERIFY(!cache.awaitBuilt(generation, std::chrono::seconds(20)));
        QCOMPARE(cache.current()->identity, std::string("tree 1"));
    }
};

QTEST_GUILESS_MAIN(TestCountriesCache)
#include "tst_countries_cache.moc"

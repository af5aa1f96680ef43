// The /countries answer cache with a builder that the test holds and releases, so what
// readers and writers see while a rebuild runs is checked step by step.
#include <CountriesCache.h>

#include <QTest>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>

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
        m_cv.wait(lock, [&] { return m_released >= number; });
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
    bool m_failNext = false;
};

} // namespace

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
        HeldBuilder builder;
        std::atomic<std::uint64_t> stamp { 7 };
        CountriesCache cache([&] { return builder.build(); }, [&] { return stamp.load(); });
        builder.release();
        QCOMPARE(cache.current()->identity, std::string("tree 1"));
        {
            CountriesCache::LocalChange change(cache);
            stamp = 8; // the commit
            QCOMPARE(cache.current()->identity, std::string("tree 1"));
            change.committed();
        }
        QVERIFY(builder.awaitStarted(2));
        QCOMPARE(cache.current()->identity, std::string("tree 1"));
        stamp = 7; // as a reader's probe read before the commit
        QCOMPARE(cache.current()->identity, std::string("tree 1"));
        stamp = 8;
        builder.release();
        QVERIFY(cache.awaitBuilt(cache.generation(), std::chrono::seconds(20)));
        QCOMPARE(cache.current()->identity, std::string("tree 2"));
        QCOMPARE(builder.started(), 2);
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

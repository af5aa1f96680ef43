#include "CountriesCache.h"

#include "BirdingStore.h"
#include "CountryTreePieces.h"
#include "ServerLog.h"

#include <chrono>
#include <stdexcept>
#include <utility>

// malloc_trim() is glibc's; other C libraries have allocators of their own.
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tarvelo::server {

CountriesCache::Source CountriesCache::from(BirdingStore &store)
{
    return { [&store] { return store.numberedTree(); },
             [&store](std::uint64_t after) { return store.changesAfter(after); },
             [&store] { return store.changeStamp(); } };
}

CountriesCache::CountriesCache(Source source, std::size_t versionsKept)
    : m_source(std::move(source))
    , m_versions(versionsKept)
{
    m_updating = true;
    m_first = std::thread([this] {
        std::unique_lock lock(m_mutex);
        m_updating = false;
        update(lock, true);
    });
}

CountriesCache::~CountriesCache()
{
    m_first.join();
}

CountriesCache::Arrival CountriesCache::arrive()
{
    return { m_clock.fetch_add(1) };
}

std::shared_ptr<const CountriesAnswer> CountriesCache::current(Arrival arrival, std::uint64_t stamp)
{
    return serve(stamp, arrival.asked);
}

std::shared_ptr<const CountriesAnswer> CountriesCache::current()
{
    const Arrival arrival = arrive();
    return current(arrival, m_source.stamp());
}

void CountriesCache::catchUp(std::uint64_t number)
{
    try {
        (void)serve(number, std::nullopt);
    } catch (const std::exception &e) {
        ServerLog::line("bringing the country tree up to date failed: %s", e.what());
    }
}

std::shared_ptr<const CountriesAnswer> CountriesCache::serve(std::uint64_t stamp, std::optional<std::uint64_t> arrived)
{
    std::unique_lock lock(m_mutex);
    const std::uint64_t entered = m_clock.fetch_add(1);
    while (true) {
        bool wentBack = false;
        if (m_answer) {
            // Read after this reader's stamp was: it holds everything the stamp counts.
            if (m_answerReadAfter > entered)
                return m_answer;
            wentBack = arrived && stamp < m_answer->number && m_answerPublished < *arrived;
            if (stamp <= m_answer->number && !wentBack)
                return m_answer;
        }
        // An update that started after this reader came failed: the older answer is better
        // than none, and trying again at once would most likely fail the same way.
        if (m_failedReadAfter > entered) {
            if (m_answer)
                return m_answer;
            std::rethrow_exception(m_failure);
        }
        if (m_updating) {
            m_updated.wait(lock);
            continue;
        }
        update(lock, !m_answer || wentBack);
    }
}

void CountriesCache::update(std::unique_lock<std::mutex> &lock, bool readWhole)
{
    m_updating = true;
    const std::uint64_t readAfter = m_clock.fetch_add(1);
    const std::shared_ptr<const CountriesAnswer> held = m_answer;
    const std::uint64_t keepFrom = m_versions.oldest();
    lock.unlock();

    std::shared_ptr<const CountriesAnswer> next;
    bool whole = readWhole || !held;
    std::size_t sitesMade = 0;
    std::exception_ptr failure;
    const auto began = std::chrono::steady_clock::now();
    try {
        if (!whole) {
            const TreeChanges changes = m_source.changesAfter(held->number);
            if (!changes.complete)
                whole = true;
            else if (changes.newest == held->number)
                next = held;
            else if (!(next = CountryTreePieces::updated(*held, changes, keepFrom, sitesMade)))
                whole = true;
        }
        if (whole) {
            const auto started = std::chrono::steady_clock::now();
            std::size_t countries = 0, sites = 0, comments = 0;
            {
                const NumberedTree tree = m_source.whole();
                next = CountryTreePieces::whole(tree);
                countries = tree.content.countries.size();
                sites = tree.content.sites.size();
                comments = tree.content.comments.size();
            }
#if defined(__GLIBC__)
            // The records just read were many small blocks, as large as the tree together;
            // glibc keeps such freed memory in its arenas unless asked to give it back.
            malloc_trim(0);
#endif
            ServerLog::line("read the whole country tree: %zu countries, %zu sites, %zu comments, %zu bytes, %zu gzip, %.0f ms",
                            countries, sites, comments, next->identitySize, next->gzipSize,
                            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        }
    } catch (const std::exception &e) {
        ServerLog::line("building the country tree failed: %s", e.what());
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }

    lock.lock();
    m_updating = false;
    if (failure) {
        m_failedReadAfter = readAfter;
        m_failure = failure;
    } else {
        if (whole) {
            // The versions before hold no counts to answer changes since them.
            m_versions.clear();
            ++m_builds.whole;
            m_builds.wholeTime += std::chrono::steady_clock::now() - began;
        } else if (next != held) {
            ++m_builds.updates;
            m_builds.sites += sitesMade;
            m_builds.updateTime += std::chrono::steady_clock::now() - began;
        }
        m_answer = next;
        m_answerReadAfter = readAfter;
        m_answerPublished = m_clock.fetch_add(1);
        m_versions.add(next->identityTag, next->gzipTag, next->number);
    }
    m_updated.notify_all();
}

std::optional<std::uint64_t> CountriesCache::versionOf(std::string_view tag) const
{
    std::lock_guard lock(m_mutex);
    return m_versions.find(tag);
}

CountriesCache::Builds CountriesCache::builds() const
{
    std::lock_guard lock(m_mutex);
    return m_builds;
}

} // namespace tarvelo::server

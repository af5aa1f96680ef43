#pragma once

#include "CountriesAnswer.h"
#include "VersionRing.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

namespace tarvelo::server {

class BirdingStore;
struct NumberedTree;
struct TreeChanges;

// Keeps the /countries answer in memory, in pieces, and brings it up to date from the
// store's change log: a change makes anew only the sites it touched.
//
// The held answer knows the change log number it reflects. A reader brings its stamp, the
// log's newest number read after its request arrived; when the stamp is past the held
// answer, the reader brings the answer up to date before it is served (reading the log rows
// after the held number and the sites they name), so a change committed through any
// process before the request arrived is in the answer it gets. One update runs at a time;
// readers that need it meanwhile wait for it, and the changes that come in during an
// update are all taken in by the one after it. Readers whose stamp the held answer covers
// never wait. The whole tree is read once at start (on a thread of its own), and again
// only when the log cannot tell what changed.
//
// The tags of the last versions served are kept with their numbers (VersionRing), so a
// client that names one can be sent only what changed since (ChangesSinceJson).
class CountriesCache
{
public:
    // Where the tree comes from: the store, or a stand-in in tests.
    struct Source
    {
        std::function<NumberedTree()> whole;
        std::function<TreeChanges(std::uint64_t after)> changesAfter;
        std::function<std::uint64_t()> stamp; // the log's newest number
    };
    [[nodiscard]] static Source from(BirdingStore &store);

    static constexpr std::size_t kVersionsKept = 4096;

    // Starts reading the whole tree at once.
    explicit CountriesCache(Source source, std::size_t versionsKept = kVersionsKept);
    ~CountriesCache();
    CountriesCache(const CountriesCache &) = delete;
    CountriesCache &operator=(const CountriesCache &) = delete;

    // For a reader that reads the stamp itself (together with its session check):
    // arrive() before reading it, then current() with what it read.
    struct Arrival
    {
        std::uint64_t asked;
    };
    [[nodiscard]] Arrival arrive();
    // The answer to serve: one that holds every change the stamp counts. Throws when there
    // is none and building one failed (the next call tries again); after a failed update
    // the older answer is served.
    [[nodiscard]] std::shared_ptr<const CountriesAnswer> current(Arrival arrival, std::uint64_t stamp);
    // The same, reading the stamp from the source.
    [[nodiscard]] std::shared_ptr<const CountriesAnswer> current();
    // Brings the held answer to at least that number (a create's, just committed), so the
    // next readers need not. Failures are logged; a reader tries again.
    void catchUp(std::uint64_t number);

    // The change log number of a version served lately, by either of its tags.
    [[nodiscard]] std::optional<std::uint64_t> versionOf(std::string_view tag) const;

    // What was made: whole trees read, updates from the log, sites made anew by them.
    struct Builds
    {
        std::uint64_t whole = 0;
        std::uint64_t updates = 0;
        std::uint64_t sites = 0;
        // The time they took, reading included.
        std::chrono::steady_clock::duration wholeTime {};
        std::chrono::steady_clock::duration updateTime {};
    };
    [[nodiscard]] Builds builds() const;

private:
    // Serves a reader whose stamp covers `stamp`. `arrived` is set for a stamp read after
    // the reader arrived: then a stamp below the held answer's number, when the answer was
    // there before the reader, means the log went back, and the tree is read whole.
    std::shared_ptr<const CountriesAnswer> serve(std::uint64_t stamp, std::optional<std::uint64_t> arrived);
    // Runs one update with m_mutex held on entry and exit (released while reading).
    void update(std::unique_lock<std::mutex> &lock, bool readWhole);

    Source m_source;
    mutable std::mutex m_mutex;
    std::condition_variable m_updated;
    // Orders arrivals, the starts of updates and publications: an update that started
    // after a reader entered read the store after the reader's stamp was read.
    std::atomic<std::uint64_t> m_clock { 1 };
    std::shared_ptr<const CountriesAnswer> m_answer;
    std::uint64_t m_answerReadAfter = 0;  // when the update that made the held answer started
    std::uint64_t m_answerPublished = 0;  // when it was published
    std::uint64_t m_failedReadAfter = 0;  // when the last update that failed started
    std::exception_ptr m_failure;
    bool m_updating = false;
    VersionRing m_versions;
    Builds m_builds;
    std::thread m_first;
};

} // namespace tarvelo::server

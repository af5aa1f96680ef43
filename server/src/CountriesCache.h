#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarvelo::server {

// One serialised country tree, kept in both encodings that clients ask for, with the
// strong entity tag of each (quoted, as the ETag header carries it). The tags come from the
// bytes, so an unchanged tree keeps its tags across rebuilds and server restarts.
struct CountriesAnswer
{
    std::string identity;
    std::string gzip;
    std::string identityTag;
    std::string gzipTag;
    std::uint64_t generation = 0;
    // The store's change stamp read before the data: every change counted in it is in here.
    std::uint64_t stamp = 0;
};

// Keeps the /countries answer in memory and rebuilds it on a thread of its own after the
// data changed.
//
// One rebuild runs at a time; the changes that arrive while it runs are all taken in by the
// one rebuild that follows, so a burst of changes costs at most one rebuild after the one
// under way. Readers get the answer as a shared pointer, so a rebuild never disturbs an
// answer that is still being sent.
//
// Changes made through this process are announced (LocalChange): readers keep getting the
// previous answer while the next is built, and the writer waits with awaitBuilt() so that
// its client's next read sees the change. Changes made by other processes on the same
// database show only in the store's change stamp (the probe), which grows by one per
// committed change. Each answer keeps the stamp read before its data, so a reader whose
// stamp is larger knows what the answer lacks. It is served that answer only when all it
// lacks are this process's own writes that ended before the reader asked; otherwise it
// waits for an answer read after it asked, so a change committed anywhere before its
// request arrived is in the answer it gets.
class CountriesCache
{
public:
    using Builder = std::function<std::string()>;
    // The store's change stamp: when it grew, data changed, perhaps in another process.
    using ChangeProbe = std::function<std::uint64_t()>;

    // Starts building the first answer at once.
    explicit CountriesCache(Builder build, ChangeProbe probe = {});
    ~CountriesCache();
    CountriesCache(const CountriesCache &) = delete;
    CountriesCache &operator=(const CountriesCache &) = delete;

    // The answer to serve. Waits only while there is none yet or a change that is not
    // known to be this process's own is being built in; throws when that build failed and there is nothing to
    // serve (the next call tries again), and whatever the probe throws.
    [[nodiscard]] std::shared_ptr<const CountriesAnswer> current();
    // The same in two steps, for a caller that reads the change stamp itself (together
    // with other data): arrive() before reading it, then current() with what it read.
    struct Arrival
    {
        std::uint64_t asked;
    };
    [[nodiscard]] Arrival arrive();
    [[nodiscard]] std::shared_ptr<const CountriesAnswer> current(Arrival arrival, std::uint64_t stamp);
    // Marks the held answer out of date; returns the generation that takes the change in.
    // Call after the change is committed.
    std::uint64_t invalidate();
    // The generation that the next answer will have.
    [[nodiscard]] std::uint64_t generation() const;
    // Waits until an answer of at least that generation is served, a rebuild of it
    // failed, or the time is up. Returns whether such an answer is served.
    bool awaitBuilt(std::uint64_t generation, std::chrono::milliseconds limit);

    // Spans a write by this process: when it ends the answer is rebuilt if the write
    // committed, and until that rebuild readers may get the answer without it.
    class LocalChange
    {
    public:
        explicit LocalChange(CountriesCache &cache);
        ~LocalChange();
        LocalChange(const LocalChange &) = delete;
        LocalChange &operator=(const LocalChange &) = delete;
        void committed() { m_committed = true; }

    private:
        CountriesCache &m_cache;
        std::uint64_t m_began;
        bool m_committed = false;
    };

private:
    // A committed write of this process, by the clock: when it began and when it ended.
    struct OwnChange
    {
        std::uint64_t began;
        std::uint64_t ended;
    };

    void buildLoop();
    void endLocalChange(std::uint64_t began, bool committed);
    [[nodiscard]] bool holdsAllBefore(std::uint64_t stamp, std::uint64_t asked) const;

    Builder m_build;
    ChangeProbe m_probe;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed; // wakes the builder
    std::condition_variable m_built;   // wakes readers and writers waiting for an answer
    std::uint64_t m_generation = 1;    // asked for: of the data as it is now
    std::uint64_t m_taken = 0;         // the generation of the build under way or last run
    std::uint64_t m_attempted = 0;     // the generation of the last build finished, well or not
    // Orders the starts and ends of writes, readers' probes and builds' probes. A write that
    // began after a build's probe returned is not in that build's data; one that ended
    // before a reader's probe was sent is in that reader's stamp.
    std::atomic<std::uint64_t> m_clock { 1 };
    // Own writes that the answer may lack; only those that began after the probe of the
    // answer's build returned (m_answerProbed) surely do.
    std::vector<OwnChange> m_ownUnbuilt;
    std::uint64_t m_answerProbed = 0;
    bool m_stopping = false;
    std::shared_ptr<const CountriesAnswer> m_answer;
    std::thread m_builder;
};

} // namespace tarvelo::server

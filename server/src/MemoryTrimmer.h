#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace tarvelo::server {

// Gives back to the system the memory a load left free inside the allocator, once the
// load is over. A load leaves many small freed blocks (connections' buffers and parsers,
// requests and answers, the tree's old pieces) among live ones in glibc's arenas, which on
// their own return only what lies at the top of a heap, so the resident memory stayed near
// its peak; malloc_trim also hands back the whole free pages in between. A trim takes a few
// milliseconds with the arenas locked in turn, so it runs only when the activity (a count
// that grows with every answer and every closed connection) fell to a quarter of what it
// was in the interval before, from at least kBusy: the end of a load, not during one. Does
// nothing with another C library.
class MemoryTrimmer
{
public:
    static constexpr std::chrono::seconds kEvery { 2 };
    static constexpr std::uint64_t kBusy = 200;

    explicit MemoryTrimmer(std::function<std::uint64_t()> activity);
    ~MemoryTrimmer();
    MemoryTrimmer(const MemoryTrimmer &) = delete;
    MemoryTrimmer &operator=(const MemoryTrimmer &) = delete;

    // Whether an interval with `now` after one with `before` is the end of a load.
    [[nodiscard]] static bool loadEnded(std::uint64_t before, std::uint64_t now)
    {
        return before >= kBusy && now * 4 <= before;
    }

private:
    std::function<std::uint64_t()> m_activity;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_ending = false;
    std::thread m_thread;
};

} // namespace tarvelo::server

/*
 * A background thread compares the activity of successive intervals and trims the glibc heap when
 * a load has ended.
 */
#include "MemoryTrimmer.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tarvelo::server {

MemoryTrimmer::MemoryTrimmer(std::function<std::uint64_t()> activity)
    : m_activity(std::move(activity))
    , m_thread([this] {
        std::uint64_t last = m_activity();
        std::uint64_t before = 0; // in the interval before the last
        std::unique_lock lock(m_mutex);
        while (!m_wake.wait_for(lock, kEvery, [this] { return m_ending; })) {
            const std::uint64_t now = m_activity();
            const std::uint64_t during = now - last;
            // After an interval of 1000, 250 trims (250 * 4 <= 1000) and 251 does not.
            if (loadEnded(before, during)) {
#if defined(__GLIBC__)
                malloc_trim(0);
#endif
            }
            before = during;
            last = now;
        }
    })
{
}

MemoryTrimmer::~MemoryTrimmer()
{
    {
        // Setting the flag under the mutex keeps the thread from missing the wake-up between its
        // test and its sleep.
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

} // namespace tarvelo::server

#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace tarvelo::server {

// One serialised country tree, kept in both encodings that clients ask for.
struct CountriesAnswer
{
    std::string identity;
    std::string gzip;
    std::uint64_t generation = 0;
};

// Keeps the /countries answer in memory and rebuilds it only after the data changed.
//
// Readers take a shared pointer to the current answer, so a rebuild never disturbs an
// answer that is still being sent. Writers call invalidate() after their commit; the
// next reader rebuilds (one at a time) from a snapshot that includes that commit.
class CountriesCache
{
public:
    using Builder = std::function<std::string()>;

    explicit CountriesCache(Builder build);

    // The answer for the current data; builds it first when needed.
    // Throws whatever the builder throws; the old answer stays for the next try.
    [[nodiscard]] std::shared_ptr<const CountriesAnswer> current();
    // Marks the held answer out of date. Call after the change is committed.
    void invalidate();

private:
    Builder m_build;
    std::atomic<std::uint64_t> m_generation { 1 };
    std::mutex m_buildMutex;
    mutable std::mutex m_answerMutex;
    std::shared_ptr<const CountriesAnswer> m_answer;
};

} // namespace tarvelo::server

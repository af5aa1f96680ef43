#include "CountriesCache.h"

#include "Gzip.h"

#include <utility>

namespace tarvelo::server {

CountriesCache::CountriesCache(Builder build)
    : m_build(std::move(build))
{
}

std::shared_ptr<const CountriesAnswer> CountriesCache::current()
{
    {
        std::lock_guard lock(m_answerMutex);
        if (m_answer && m_answer->generation == m_generation.load())
            return m_answer;
    }
    // One rebuild at a time; readers that queued here usually find it done.
    std::lock_guard build(m_buildMutex);
    {
        std::lock_guard lock(m_answerMutex);
        if (m_answer && m_answer->generation == m_generation.load())
            return m_answer;
    }
    // Read the generation before reading the data: a change committed after this point
    // bumps the generation again, so the answer built here is replaced next time.
    const std::uint64_t generation = m_generation.load();
    auto answer = std::make_shared<CountriesAnswer>();
    answer->identity = m_build();
    answer->gzip = Gzip::compress(answer->identity);
    answer->generation = generation;
    std::shared_ptr<const CountriesAnswer> ready = std::move(answer);
    std::lock_guard lock(m_answerMutex);
    m_answer = ready;
    return ready;
}

void CountriesCache::invalidate()
{
    m_generation.fetch_add(1);
}

} // namespace tarvelo::server

#include "CountriesCache.h"

#include "Gzip.h"
#include "ServerLog.h"

#include <openssl/evp.h>

#include <array>
#include <exception>
#include <stdexcept>
#include <utility>

namespace tarvelo::server {

namespace {

// 128 bits of the SHA-256 of the bytes, in hex: a tag that changes whenever the tree does.
std::string contentDigest(std::string_view bytes)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> out {};
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &size, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < 16 && i < size; ++i) {
        hex.push_back(kHex[out[i] >> 4]);
        hex.push_back(kHex[out[i] & 0x0f]);
    }
    return hex;
}

} // namespace

CountriesCache::CountriesCache(Builder build, ChangeProbe probe)
    : m_build(std::move(build))
    , m_probe(std::move(probe))
    , m_builder([this] { buildLoop(); })
{
}

CountriesCache::~CountriesCache()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_built.notify_all();
    m_builder.join();
}

std::shared_ptr<const CountriesAnswer> CountriesCache::current()
{
    // Asked before the answer is chosen, so a change committed by another process before
    // this request arrived is in the answer it gets.
    const std::uint64_t stamp = m_probe ? m_probe() : 0;
    std::unique_lock lock(m_mutex);
    // The stamp only grows; a smaller one was read before a change this cache already knows.
    if (m_probe && (m_knownStamp == kNoStamp || stamp > m_knownStamp)) {
        const bool first = m_knownStamp == kNoStamp;
        m_knownStamp = stamp;
        if (!first) {
            ++m_generation;
            // During a write of our own the stamp moved for it: its writer waits instead.
            if (m_localChanges == 0)
                m_mustServe = m_generation;
            m_changed.notify_one();
        }
    }
    const auto ready = [&] { return m_answer && m_answer->generation >= m_mustServe; };
    if (ready())
        return m_answer;
    if (m_attempted == m_generation) {
        // The last build failed and there is nothing fit to serve: this reader asks for
        // another try.
        m_retry = true;
        m_changed.notify_one();
    }
    const std::uint64_t attemptsBefore = m_attempts;
    m_built.wait(lock, [&] { return ready() || m_stopping || m_attempts > attemptsBefore; });
    if (ready())
        return m_answer;
    if (!m_answer)
        throw std::runtime_error("the country tree could not be built");
    // The rebuild failed; the older answer is better than none.
    return m_answer;
}

std::uint64_t CountriesCache::invalidate()
{
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(m_mutex);
        generation = ++m_generation;
    }
    m_changed.notify_one();
    return generation;
}

std::uint64_t CountriesCache::generation() const
{
    std::lock_guard lock(m_mutex);
    return m_generation;
}

bool CountriesCache::awaitBuilt(std::uint64_t generation, std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    m_built.wait_for(lock, limit, [&] { return m_stopping || m_attempted >= generation; });
    return m_answer && m_answer->generation >= generation;
}

CountriesCache::LocalChange::LocalChange(CountriesCache &cache)
    : m_cache(cache)
{
    std::lock_guard lock(m_cache.m_mutex);
    ++m_cache.m_localChanges;
}

CountriesCache::LocalChange::~LocalChange()
{
    m_cache.endLocalChange(m_committed);
}

void CountriesCache::endLocalChange(bool committed)
{
    std::uint64_t stamp = 0;
    bool stampKnown = false;
    if (committed && m_probe) {
        try {
            stamp = m_probe();
            stampKnown = true;
        } catch (const std::exception &) {
            // The store went away right after the commit: the next reader's probe finds it.
        }
    }
    {
        std::lock_guard lock(m_mutex);
        --m_localChanges;
        if (stampKnown && (m_knownStamp == kNoStamp || stamp > m_knownStamp))
            m_knownStamp = stamp;
        if (committed)
            ++m_generation;
    }
    if (committed)
        m_changed.notify_one();
}

void CountriesCache::buildLoop()
{
    std::unique_lock lock(m_mutex);
    while (true) {
        m_changed.wait(lock, [&] { return m_stopping || m_generation != m_attempted || m_retry; });
        if (m_stopping)
            break;
        // Read the generation before reading the data: a change committed after this
        // point bumps it again, so the answer built here is replaced by the next build.
        const std::uint64_t generation = m_generation;
        const bool stampUnknown = m_knownStamp == kNoStamp;
        m_retry = false;
        lock.unlock();
        std::shared_ptr<CountriesAnswer> answer;
        try {
            // The first build learns the stamp its data goes with, so the first reader
            // does not take the data as changed.
            if (m_probe && stampUnknown) {
                const std::uint64_t stamp = m_probe();
                std::lock_guard stampLock(m_mutex);
                if (m_knownStamp == kNoStamp)
                    m_knownStamp = stamp;
            }
            answer = std::make_shared<CountriesAnswer>();
            answer->identity = m_build();
            answer->gzip = Gzip::compress(answer->identity);
            // The compressed bytes are another representation, so they get a tag of their own.
            const std::string digest = contentDigest(answer->identity);
            answer->identityTag = '"' + digest + '"';
            answer->gzipTag = '"' + digest + "-gzip\"";
            answer->generation = generation;
        } catch (const std::exception &e) {
            ServerLog::line("building the country tree failed: %s", e.what());
            answer.reset();
        }
        lock.lock();
        m_attempted = generation;
        ++m_attempts;
        if (answer)
            m_answer = std::move(answer);
        m_built.notify_all();
    }
}

} // namespace tarvelo::server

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

bool CountriesCache::holdsAllBefore(std::uint64_t stamp, std::uint64_t asked) const
{
    if (!m_answer)
        return false;
    if (!m_probe || stamp <= m_answer->stamp)
        return true;
    // The answer lacks changes: all right only if each is one of this process's own writes,
    // whose writer waits for the rebuild. Stamps count one per change, so a count of own
    // writes that surely are in the reader's stamp and surely not in the answer tells.
    std::uint64_t own = 0;
    for (const OwnChange &change : m_ownUnbuilt)
        own += change.began > m_answerProbed && change.ended < asked ? 1 : 0;
    return stamp - m_answer->stamp <= own;
}

std::shared_ptr<const CountriesAnswer> CountriesCache::current()
{
    // Asked before the answer is chosen, so a change committed by another process before
    // this request arrived is in the answer it gets.
    const Arrival arrival = arrive();
    return current(arrival, m_probe ? m_probe() : 0);
}

CountriesCache::Arrival CountriesCache::arrive()
{
    return { m_clock.fetch_add(1) };
}

std::shared_ptr<const CountriesAnswer> CountriesCache::current(Arrival arrival, std::uint64_t stamp)
{
    const std::uint64_t asked = arrival.asked;
    std::unique_lock lock(m_mutex);
    // The generation of a build that reads the data after this reader's probe.
    std::uint64_t needed = 0;
    while (true) {
        if (holdsAllBefore(stamp, asked))
            return m_answer;
        if (m_stopping || (needed != 0 && m_attempted >= needed))
            break;
        if (needed == 0) {
            if (m_generation > m_taken) {
                needed = m_generation; // asked for and not started: it probes after this
            } else if (m_taken > m_attempted) {
                // A build is under way. Without a probe it will do; with one, its stamp
                // may be older than this reader's: look again when it is done.
                if (!m_probe)
                    needed = m_taken;
            } else {
                needed = ++m_generation;
                m_changed.notify_one();
            }
        }
        m_built.wait(lock);
    }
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
    , m_began(cache.m_clock.fetch_add(1))
{
}

CountriesCache::LocalChange::~LocalChange()
{
    m_cache.endLocalChange(m_began, m_committed);
}

void CountriesCache::endLocalChange(std::uint64_t began, bool committed)
{
    if (!committed)
        return;
    const std::uint64_t ended = m_clock.fetch_add(1);
    {
        std::lock_guard lock(m_mutex);
        m_ownUnbuilt.push_back({ began, ended });
        ++m_generation;
    }
    m_changed.notify_one();
}

void CountriesCache::buildLoop()
{
    std::unique_lock lock(m_mutex);
    while (true) {
        m_changed.wait(lock, [&] { return m_stopping || m_generation != m_taken; });
        if (m_stopping)
            break;
        // Read the generation before reading the data: a change committed after this
        // point bumps it again, so the answer built here is replaced by the next build.
        const std::uint64_t generation = m_generation;
        m_taken = generation;
        lock.unlock();
        std::shared_ptr<CountriesAnswer> answer;
        std::uint64_t probed = 0;
        try {
            // The stamp is read before the data, so every change it counts is in the data.
            const std::uint64_t stamp = m_probe ? m_probe() : 0;
            probed = m_clock.fetch_add(1);
            answer = std::make_shared<CountriesAnswer>();
            answer->identity = m_build();
            answer->gzip = Gzip::compress(answer->identity);
            // The compressed bytes are another representation, so they get a tag of their own.
            const std::string digest = contentDigest(answer->identity);
            answer->identityTag = '"' + digest + '"';
            answer->gzipTag = '"' + digest + "-gzip\"";
            answer->generation = generation;
            answer->stamp = stamp;
        } catch (const std::exception &e) {
            ServerLog::line("building the country tree failed: %s", e.what());
            answer.reset();
            if (probed == 0)
                probed = m_clock.fetch_add(1);
        }
        lock.lock();
        m_attempted = generation;
        if (answer) {
            m_answer = std::move(answer);
            m_answerProbed = probed;
        }
        // Own writes that began before the probe returned may or may not be in this build;
        // they no longer count as known to be missing from the answer, so a reader that
        // finds the stamp past the answer's waits for a build that surely holds them. After
        // a failed build that sends readers to try again.
        std::erase_if(m_ownUnbuilt, [&](const OwnChange &change) { return change.began < probed; });
        m_built.notify_all();
    }
}

} // namespace tarvelo::server

#include "VersionRing.h"

#include <algorithm>

namespace tarvelo::server {

VersionRing::VersionRing(std::size_t capacity)
    : m_capacity(std::max<std::size_t>(1, capacity))
{
}

void VersionRing::add(const std::string &identityTag, const std::string &gzipTag, std::uint64_t number)
{
    if (m_byTag.contains(identityTag))
        return;
    if (m_versions.size() == m_capacity) {
        m_byTag.erase(m_versions.front().identityTag);
        m_byTag.erase(m_versions.front().gzipTag);
        m_versions.pop_front();
    }
    m_versions.push_back({ identityTag, gzipTag, number });
    m_byTag.emplace(identityTag, number);
    m_byTag.emplace(gzipTag, number);
}

std::optional<std::uint64_t> VersionRing::find(std::string_view tag) const
{
    const auto found = m_byTag.find(std::string(tag));
    if (found == m_byTag.end())
        return std::nullopt;
    return found->second;
}

std::uint64_t VersionRing::oldest() const
{
    return m_versions.empty() ? 0 : m_versions.front().number;
}

void VersionRing::clear()
{
    m_versions.clear();
    m_byTag.clear();
}

} // namespace tarvelo::server

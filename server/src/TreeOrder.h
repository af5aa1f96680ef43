#pragma once

#include <text/NameOrder.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarvelo::server {

// A country's or site's place in the /countries answer: by name, accents and case aside,
// then by the name's exact bytes, then by number. A name never given sorts as the empty one.
struct TreeOrder
{
    text::NameOrderEntry name;
    std::int64_t index = 0;

    TreeOrder() = default;
    TreeOrder(const std::optional<std::string> &n, std::int64_t i)
        : name(n ? std::string_view(*n) : std::string_view())
        , index(i)
    {
    }

    [[nodiscard]] int compare(const TreeOrder &other) const
    {
        if (const int byName = name.compare(other.name); byName != 0)
            return byName;
        return index < other.index ? -1 : index > other.index ? 1 : 0;
    }
    [[nodiscard]] bool operator<(const TreeOrder &other) const { return compare(other) < 0; }

    // The places of the records (countries, or sites) in answer order; `name` gives a
    // record's name.
    template<typename Record, typename Name>
    [[nodiscard]] static std::vector<std::size_t> sorted(const std::vector<Record> &records, Name name)
    {
        std::vector<std::pair<TreeOrder, std::size_t>> keyed;
        keyed.reserve(records.size());
        for (std::size_t i = 0; i < records.size(); ++i)
            keyed.emplace_back(TreeOrder(name(records[i]), records[i].index), i);
        std::sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        std::vector<std::size_t> out;
        out.reserve(keyed.size());
        for (const auto &entry : keyed)
            out.push_back(entry.second);
        return out;
    }

    // Each country's sites (by the country's number), as places in `sites`, in answer order.
    template<typename Site>
    [[nodiscard]] static std::unordered_map<std::int64_t, std::vector<std::size_t>> sitesByCountry(const std::vector<Site> &sites)
    {
        std::unordered_map<std::int64_t, std::vector<std::size_t>> out;
        for (const std::size_t i : sorted(sites, [](const Site &s) -> const std::optional<std::string> & { return s.site; }))
            out[sites[i].country].push_back(i);
        return out;
    }
};

} // namespace tarvelo::server

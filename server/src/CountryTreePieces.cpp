#include "CountryTreePieces.h"

#include "BirdingStore.h"
#include "CountriesAnswer.h"
#include "CountryTreeJson.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <map>
#include <mutex>
#include <span>
#include <thread>
#include <unordered_map>

namespace tarvelo::server {

namespace {

using Counts = std::vector<std::pair<std::uint64_t, std::uint32_t>>;

// Each site's comments in a list sorted by site, newest first.
std::unordered_map<std::int64_t, std::span<const CommentRecord>> commentsBySite(const std::vector<CommentRecord> &comments)
{
    std::unordered_map<std::int64_t, std::span<const CommentRecord>> out;
    for (std::size_t i = 0; i < comments.size();) {
        std::size_t end = i;
        while (end < comments.size() && comments[end].site == comments[i].site)
            ++end;
        out.emplace(comments[i].site, std::span(comments).subspan(i, end - i));
        i = end;
    }
    return out;
}

std::span<const CommentRecord> find(const std::unordered_map<std::int64_t, std::span<const CommentRecord>> &bySite,
                                    std::int64_t site)
{
    const auto found = bySite.find(site);
    return found == bySite.end() ? std::span<const CommentRecord>() : found->second;
}

// A site's pieces from its record and all its comments, newest first. Its members are
// compared, counted from the last, with those of the site's held pieces: one whose text is
// unchanged is kept, not compressed again, so a new comment compresses the newest run.
std::shared_ptr<const SitePiece> makeSite(const SiteRecord &record, std::span<const CommentRecord> comments,
                                          const SitePiece *held, bool leadingComma, Counts counts, std::uint64_t number)
{
    auto site = std::make_shared<SitePiece>();
    site->index = record.index;
    site->country = record.country;
    site->order = TreeOrder(record.site, record.index);
    site->leadingComma = leadingComma;
    site->commentCount = static_cast<std::uint32_t>(comments.size());

    // Run r holds the comments r * kCommentsPerRun ... counted from the oldest. The first
    // member has the head and the newest run, the last the oldest run and the tail (one
    // member holds all of a site of one run or none).
    constexpr std::size_t perRun = SitePiece::kCommentsPerRun;
    const std::size_t total = comments.size();
    const std::size_t runs = std::max<std::size_t>(1, (total + perRun - 1) / perRun);
    const std::size_t heldMembers = held ? held->members.size() : 0;
    for (std::size_t r = runs; r-- > 0;) {
        SiteMember member;
        std::string text;
        if (r == runs - 1) {
            if (leadingComma)
                text.push_back(',');
            CountryTreeJson::appendSiteHead(text, record);
        }
        member.commentsBegin = static_cast<std::uint32_t>(text.size());
        // The run's place in the newest-first list.
        const std::size_t first = total - std::min(total, (r + 1) * perRun);
        const std::size_t end = total - r * perRun;
        for (std::size_t c = first; c < end; ++c) {
            if (c != first)
                text.push_back(',');
            CountryTreeJson::appendComment(text, record.index, comments[c]);
            member.commentEnds.push_back(static_cast<std::uint32_t>(text.size()));
        }
        if (r > 0) {
            text.push_back(',');
        } else {
            site->tailBegin = static_cast<std::uint32_t>(text.size());
            CountryTreeJson::appendSiteTail(text, record);
        }
        const SiteMember *before = r < heldMembers ? held->members[heldMembers - 1 - r].get() : nullptr;
        if (before && before->text.identity == text) {
            site->members.push_back(held->members[heldMembers - 1 - r]);
        } else {
            member.text = AnswerPiece::of(std::move(text));
            site->members.push_back(std::make_shared<const SiteMember>(std::move(member)));
        }
    }
    counts.emplace_back(number, site->commentCount);
    site->commentCounts = std::move(counts);
    site->seal();
    return site;
}

// `first` and `last`: its place among the countries, for the answer's brackets and commas.
std::shared_ptr<CountryPiece> makeCountry(const CountryRecord &record, bool first, bool last, std::uint64_t number)
{
    auto country = std::make_shared<CountryPiece>();
    country->index = record.index;
    country->order = TreeOrder(record.name, record.index);
    std::string head(first ? "[" : ",");
    CountryTreeJson::appendCountryHead(head, record);
    country->head = AnswerPiece::of(std::move(head));
    std::string tail;
    CountryTreeJson::appendCountryTail(tail, record);
    if (last)
        tail.push_back(']');
    country->tail = AnswerPiece::of(std::move(tail));
    country->last = last;
    country->firstHeld = number;
    return country;
}

// Runs work(0) ... work(count - 1) on a few threads; rethrows the first failure.
template<typename Work>
void onSeveralThreads(std::size_t count, Work work)
{
    const std::size_t threads = std::min<std::size_t>({ std::max(1u, std::thread::hardware_concurrency()), 8, count });
    std::atomic<std::size_t> next { 0 };
    std::mutex failureMutex;
    std::exception_ptr failure;
    const auto run = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            try {
                work(i);
            } catch (...) {
                std::lock_guard lock(failureMutex);
                if (!failure)
                    failure = std::current_exception();
                next = count;
            }
        }
    };
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threads; ++t)
        helpers.emplace_back(run);
    run();
    for (std::thread &helper : helpers)
        helper.join();
    if (failure)
        std::rethrow_exception(failure);
}

// Drops the counts no version from `keepFrom` on needs: all before it but the last.
Counts keptCounts(const Counts &counts, std::uint64_t keepFrom)
{
    auto first = std::upper_bound(counts.begin(), counts.end(), keepFrom,
                                  [](std::uint64_t n, const auto &entry) { return n < entry.first; });
    if (first != counts.begin())
        --first;
    return Counts(first, counts.end());
}

} // namespace

std::shared_ptr<const CountriesAnswer> CountryTreePieces::whole(const NumberedTree &tree)
{
    const BirdingContent &content = tree.content;
    const auto comments = commentsBySite(content.comments);
    const std::vector<std::size_t> countryOrder = TreeOrder::sorted(
        content.countries, [](const CountryRecord &c) -> const std::optional<std::string> & { return c.name; });
    const auto sitesOf = TreeOrder::sitesByCountry(content.sites);

    // The sites of held countries, each knowing whether it follows another in its country; a
    // stray one (no such country) is left out.
    std::vector<std::pair<std::size_t, bool>> wanted;
    for (const CountryRecord &country : content.countries) {
        if (const auto own = sitesOf.find(country.index); own != sitesOf.end()) {
            for (std::size_t k = 0; k < own->second.size(); ++k)
                wanted.emplace_back(own->second[k], k > 0);
        }
    }
    std::vector<std::shared_ptr<const SitePiece>> sites(content.sites.size());
    onSeveralThreads(wanted.size(), [&](std::size_t w) {
        const auto [i, leadingComma] = wanted[w];
        const SiteRecord &record = content.sites[i];
        sites[i] = makeSite(record, find(comments, record.index), nullptr, leadingComma, {}, tree.changeNumber);
    });

    std::vector<std::shared_ptr<const CountryPiece>> countries;
    for (std::size_t p = 0; p < countryOrder.size(); ++p) {
        const CountryRecord &record = content.countries[countryOrder[p]];
        auto country = makeCountry(record, p == 0, p + 1 == countryOrder.size(), tree.changeNumber);
        std::vector<std::shared_ptr<const SitePiece>> own;
        if (const auto list = sitesOf.find(record.index); list != sitesOf.end()) {
            for (const std::size_t i : list->second)
                own.push_back(sites[i]);
        }
        country->setSites(std::move(own));
        countries.push_back(std::move(country));
    }
    return CountriesAnswer::assemble(std::move(countries), tree.changeNumber);
}

std::shared_ptr<const CountriesAnswer> CountryTreePieces::updated(const CountriesAnswer &held, const TreeChanges &changes,
                                                                  std::uint64_t keepFrom, std::size_t &sitesMade)
{
    sitesMade = 0;
    std::vector<std::shared_ptr<const CountryPiece>> countries = held.countries;
    // Countries are copied when first touched; the held answer keeps its own.
    std::map<std::size_t, std::shared_ptr<CountryPiece>> copies;
    // Countries come by name: a few hundred at most, looked up by number in a row.
    const auto countryAt = [&](std::int64_t index) -> std::optional<std::size_t> {
        const auto found = std::find_if(countries.begin(), countries.end(),
                                        [index](const auto &country) { return country->index == index; });
        if (found == countries.end())
            return std::nullopt;
        return static_cast<std::size_t>(found - countries.begin());
    };
    const auto writable = [&](std::size_t position) -> CountryPiece & {
        auto &copy = copies[position];
        if (!copy) {
            copy = std::make_shared<CountryPiece>(*countries[position]);
            countries[position] = copy;
        }
        return *copy;
    };
    // Sites are numbered in the order their creates commit, so a site numbered above every
    // held one is new, and one at or below it is normally held where its name puts it. Only
    // for one that is not (a number put in by hand, a site renamed or moved) are all held
    // sites looked through.
    std::int64_t highestHeld = 0;
    for (const auto &country : countries)
        highestHeld = std::max(highestHeld, country->highestSite);
    const auto heldAnywhere = [&](std::int64_t index) {
        for (const auto &country : countries) {
            for (const auto &block : country->blocks) {
                for (const auto &site : block->sites) {
                    if (site->index == index)
                        return true;
                }
            }
        }
        return false;
    };

    const auto comments = commentsBySite(changes.comments);
    std::size_t nextRecord = 0;
    for (const std::int64_t index : changes.namedSites) {
        const bool exists = nextRecord < changes.sites.size() && changes.sites[nextRecord].index == index;
        if (!exists) {
            // Creates never take a site away: this is not a change the log can tell.
            if (index <= highestHeld && heldAnywhere(index))
                return nullptr;
            continue;
        }
        const SiteRecord &record = changes.sites[nextRecord++];
        const std::span<const CommentRecord> siteComments = find(comments, index);
        const std::optional<std::size_t> country = countryAt(record.country);
        if (!country) {
            // A held site that moved away, or a stray one, left out as from the whole tree.
            if (index <= highestHeld && heldAnywhere(index))
                return nullptr;
            continue;
        }
        const TreeOrder order(record.site, record.index);
        const std::shared_ptr<const SitePiece> before = countries[*country]->find(order);
        // Held, but not where its name and country put it: renamed or moved.
        if (!before && index <= highestHeld && heldAnywhere(index))
            return nullptr;
        if (before && siteComments.size() < before->commentCount)
            return nullptr;
        // The country puts the comma right if the site goes first after all.
        const bool leadingComma = before ? before->leadingComma : countries[*country]->holdsSiteBefore(order);
        auto site = makeSite(record, siteComments, before.get(), leadingComma,
                             before ? keptCounts(before->commentCounts, keepFrom) : Counts(), changes.newest);
        ++sitesMade;
        writable(*country).put(std::move(site));
    }
    return CountriesAnswer::assemble(std::move(countries), changes.newest);
}

} // namespace tarvelo::server

#include "CountriesAnswer.h"

#include "Gzip.h"

#include <algorithm>
#include <utility>

namespace tarvelo::server {

namespace {

// The answer of a tree without countries.
const AnswerPiece &emptyTree()
{
    static const AnswerPiece piece = AnswerPiece::of("[]");
    return piece;
}

std::string joined(const CountriesAnswer::Runs &runs, std::size_t size)
{
    std::string out;
    out.reserve(size);
    for (const auto run : runs) {
        for (const std::string_view piece : run)
            out.append(piece);
    }
    return out;
}

bool sortsBefore(const std::shared_ptr<const SitePiece> &site, const TreeOrder &order)
{
    return site->order < order;
}

// The first block whose last site is at or after the place.
template<typename Blocks>
auto blockFor(Blocks &blocks, const TreeOrder &order)
{
    return std::lower_bound(blocks.begin(), blocks.end(), order,
                            [](const auto &block, const TreeOrder &o) { return block->sites.back()->order < o; });
}

// Cuts sites into blocks, each sealed, after every site that ends one (SiteBlock::endsBlock)
// and after kMaxSites in a row. The sites must start a block of their country: the cuts then
// depend only on the sites from there on. `first` is the place in the country of the first of
// them: every site but the country's first leads with a comma.
class BlockCutter
{
public:
    BlockCutter(std::vector<std::shared_ptr<const SiteBlock>> &out, std::size_t first)
        : m_out(out)
        , m_place(first)
    {
    }
    void add(std::shared_ptr<const SitePiece> site)
    {
        const bool comma = m_place++ > 0;
        if (site->leadingComma != comma)
            site = site->withLeadingComma(comma);
        const bool ends = SiteBlock::endsBlock(site->index);
        m_run.push_back(std::move(site));
        if (ends || m_run.size() == SiteBlock::kMaxSites)
            flush();
    }
    // Whether the sites added so far end where a block ends.
    [[nodiscard]] bool atCut() const { return m_run.empty(); }
    void flush()
    {
        if (m_run.empty())
            return;
        auto block = std::make_shared<SiteBlock>();
        block->sites = std::move(m_run);
        m_run.clear();
        block->seal();
        m_out.push_back(std::move(block));
    }

private:
    std::vector<std::shared_ptr<const SiteBlock>> &m_out;
    std::size_t m_place;
    std::vector<std::shared_ptr<const SitePiece>> m_run;
};

} // namespace

AnswerPiece AnswerPiece::of(std::string identity)
{
    AnswerPiece piece;
    piece.gzip = Gzip::compress(identity);
    piece.digest = ContentDigest::of(identity);
    // Held for as long as the piece is served: without the room it grew with.
    identity.shrink_to_fit();
    piece.identity = std::move(identity);
    return piece;
}

std::optional<std::uint32_t> SitePiece::commentsIn(std::uint64_t number) const
{
    // The last entry at or before the version.
    const auto after = std::upper_bound(commentCounts.begin(), commentCounts.end(), number,
                                        [](std::uint64_t n, const auto &entry) { return n < entry.first; });
    if (after == commentCounts.begin())
        return std::nullopt;
    return std::prev(after)->second;
}

void SitePiece::appendWithNewest(std::string &out, std::uint32_t count) const
{
    const SiteMember &first = *members.front();
    const std::size_t lead = leadingComma ? 1 : 0;
    out.append(std::string_view(first.text.identity).substr(lead, first.commentsBegin - lead));
    std::uint32_t taken = 0;
    for (const auto &member : members) {
        const std::string_view text = member->text.identity;
        for (std::size_t c = 0; c < member->commentEnds.size() && taken < count; ++c, ++taken) {
            // Comments in a member are parted by one comma.
            const std::size_t start = c == 0 ? member->commentsBegin : member->commentEnds[c - 1] + 1;
            if (taken > 0)
                out.push_back(',');
            out.append(text.substr(start, member->commentEnds[c] - start));
        }
    }
    out.append(std::string_view(members.back()->text.identity).substr(tailBegin));
}

std::shared_ptr<const SitePiece> SitePiece::withLeadingComma(bool comma) const
{
    auto site = std::make_shared<SitePiece>(*this);
    if (comma == leadingComma)
        return site;
    const SiteMember &first = *members.front();
    SiteMember changed;
    changed.text = AnswerPiece::of(comma ? "," + first.text.identity : first.text.identity.substr(1));
    const auto shift = [comma](std::uint32_t offset) { return comma ? offset + 1 : offset - 1; };
    changed.commentsBegin = shift(first.commentsBegin);
    for (const std::uint32_t end : first.commentEnds)
        changed.commentEnds.push_back(shift(end));
    if (members.size() == 1)
        site->tailBegin = shift(tailBegin);
    site->members.front() = std::make_shared<const SiteMember>(std::move(changed));
    site->leadingComma = comma;
    site->seal();
    return site;
}

void SitePiece::seal()
{
    std::vector<const ContentDigest::Bytes *> parts;
    for (const auto &member : members)
        parts.push_back(&member->text.digest);
    digest = ContentDigest::ofAll(parts);
}

void SiteBlock::seal()
{
    std::vector<const ContentDigest::Bytes *> parts;
    identity.clear();
    gzip.clear();
    identitySize = 0;
    gzipSize = 0;
    lastChanged = 0;
    for (const auto &site : sites) {
        for (const auto &member : site->members) {
            identity.push_back(member->text.identity);
            gzip.push_back(member->text.gzip);
            identitySize += member->text.identity.size();
            gzipSize += member->text.gzip.size();
        }
        parts.push_back(&site->digest);
        lastChanged = std::max(lastChanged, site->lastChanged());
    }
    digest = ContentDigest::ofAll(parts);
}

bool SiteBlock::endsBlock(std::int64_t site)
{
    // splitmix64's finaliser: numbers in a row end blocks as if at random.
    std::uint64_t x = static_cast<std::uint64_t>(site) + 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x % kSites == 0;
}

void CountryPiece::setSites(std::vector<std::shared_ptr<const SitePiece>> sites)
{
    highestSite = 0;
    for (const auto &site : sites)
        highestSite = std::max(highestSite, site->index);
    blocks.clear();
    BlockCutter cutter(blocks, 0);
    for (auto &site : sites)
        cutter.add(std::move(site));
    cutter.flush();
    seal();
}

void CountryPiece::put(std::shared_ptr<const SitePiece> site)
{
    highestSite = std::max(highestSite, site->index);
    auto at = blockFor(blocks, site->order);
    if (at != blocks.end()) {
        const std::vector<std::shared_ptr<const SitePiece>> &held = (*at)->sites;
        const auto slot = std::lower_bound(held.begin(), held.end(), site->order, sortsBefore);
        if ((*slot)->index == site->index) {
            // In place of the held one: a block's ends are its sites' numbers, so none moves.
            const std::size_t place = static_cast<std::size_t>(slot - held.begin());
            const bool comma = at != blocks.begin() || place > 0;
            auto changed = std::make_shared<SiteBlock>(**at);
            changed->sites[place] = site->leadingComma == comma ? std::move(site) : site->withLeadingComma(comma);
            changed->seal();
            *at = std::move(changed);
            seal();
            return;
        }
    } else if (!blocks.empty() && !SiteBlock::endsBlock(blocks.back()->sites.back()->index)
               && blocks.back()->sites.size() < SiteBlock::kMaxSites) {
        // After every held site, and the last block is still open: it takes the site.
        at = std::prev(blocks.end());
    }
    // Cut again from the block the site goes in, until the cuts meet a held block's end: the
    // blocks from there on stay as they are.
    const std::size_t first = static_cast<std::size_t>(at - blocks.begin());
    std::size_t place = 0;
    for (std::size_t b = 0; b < first; ++b)
        place += blocks[b]->sites.size();
    std::vector<std::shared_ptr<const SiteBlock>> remade;
    BlockCutter cutter(remade, place);
    std::size_t next = first;
    for (; next < blocks.size(); ++next) {
        for (const auto &held : blocks[next]->sites) {
            if (site && site->order < held->order)
                cutter.add(std::exchange(site, nullptr));
            cutter.add(held);
        }
        if (site && next + 1 == blocks.size())
            cutter.add(std::exchange(site, nullptr));
        if (!site && cutter.atCut()) {
            ++next;
            break;
        }
    }
    if (site)
        cutter.add(std::move(site)); // a country without sites
    cutter.flush();
    blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(first), blocks.begin() + static_cast<std::ptrdiff_t>(next));
    blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(first), remade.begin(), remade.end());
    seal();
}

std::shared_ptr<const SitePiece> CountryPiece::find(const TreeOrder &site) const
{
    const auto at = blockFor(blocks, site);
    if (at == blocks.end())
        return nullptr;
    const auto &sites = (*at)->sites;
    const auto slot = std::lower_bound(sites.begin(), sites.end(), site, sortsBefore);
    return slot != sites.end() && (*slot)->order.compare(site) == 0 ? *slot : nullptr;
}

bool CountryPiece::holdsSiteBefore(const TreeOrder &site) const
{
    return !blocks.empty() && blocks.front()->sites.front()->order < site;
}

std::vector<std::shared_ptr<const SitePiece>> CountryPiece::sites() const
{
    std::vector<std::shared_ptr<const SitePiece>> out;
    for (const auto &block : blocks)
        out.insert(out.end(), block->sites.begin(), block->sites.end());
    return out;
}

std::string_view CountryPiece::plainHead() const
{
    return std::string_view(head.identity).substr(1);
}

std::string_view CountryPiece::plainTail() const
{
    const std::string_view text = tail.identity;
    return last ? text.substr(0, text.size() - 1) : text;
}

void CountryPiece::seal()
{
    std::vector<const ContentDigest::Bytes *> parts { &head.digest };
    for (const auto &block : blocks)
        parts.push_back(&block->digest);
    parts.push_back(&tail.digest);
    digest = ContentDigest::ofAll(parts);
}

std::shared_ptr<const CountriesAnswer> CountriesAnswer::assemble(std::vector<std::shared_ptr<const CountryPiece>> countries,
                                                                 std::uint64_t number)
{
    auto answer = std::make_shared<CountriesAnswer>();
    answer->countries = std::move(countries);
    answer->number = number;
    std::size_t blocks = 0;
    for (const auto &country : answer->countries)
        blocks += country->blocks.size();
    // Reserved in full: the runs point into these lists.
    const std::size_t glue = 1 + 2 * answer->countries.size();
    answer->m_glueIdentity.reserve(glue);
    answer->m_glueGzip.reserve(glue);
    answer->identity.reserve(glue + blocks);
    answer->gzip.reserve(glue + blocks);
    const auto addPiece = [&](const AnswerPiece &piece) {
        answer->m_glueIdentity.push_back(piece.identity);
        answer->m_glueGzip.push_back(piece.gzip);
        answer->identity.emplace_back(&answer->m_glueIdentity.back(), 1);
        answer->gzip.emplace_back(&answer->m_glueGzip.back(), 1);
        answer->identitySize += piece.identity.size();
        answer->gzipSize += piece.gzip.size();
    };
    std::vector<const ContentDigest::Bytes *> digests;
    if (answer->countries.empty())
        addPiece(emptyTree());
    for (const auto &country : answer->countries) {
        addPiece(country->head);
        for (const auto &block : country->blocks) {
            answer->identity.emplace_back(block->identity);
            answer->gzip.emplace_back(block->gzip);
            answer->identitySize += block->identitySize;
            answer->gzipSize += block->gzipSize;
        }
        addPiece(country->tail);
        digests.push_back(&country->digest);
    }
    // The compressed bytes are another representation, so they get a tag of their own.
    const std::string hex = ContentDigest::shortHex(ContentDigest::ofAll(digests));
    answer->identityTag = '"' + hex + '"';
    answer->gzipTag = '"' + hex + "-gzip\"";
    return answer;
}

std::string CountriesAnswer::identityText() const
{
    return joined(identity, identitySize);
}

std::string CountriesAnswer::gzipText() const
{
    return joined(gzip, gzipSize);
}

} // namespace tarvelo::server

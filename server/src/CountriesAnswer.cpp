#include "CountriesAnswer.h"

#include "Gzip.h"

#include <algorithm>
#include <span>

namespace tarvelo::server {

namespace {

// The bytes between the pieces, made once.
const AnswerPiece &openBracket()
{
    static const AnswerPiece piece = AnswerPiece::of("[");
    return piece;
}

const AnswerPiece &closeBracket()
{
    static const AnswerPiece piece = AnswerPiece::of("]");
    return piece;
}

const AnswerPiece &comma()
{
    static const AnswerPiece piece = AnswerPiece::of(",");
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

} // namespace

AnswerPiece AnswerPiece::of(std::string identity)
{
    AnswerPiece piece;
    piece.gzip = Gzip::compress(identity);
    piece.digest = ContentDigest::of(identity);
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
    out.append(head.identity);
    std::uint32_t left = count;
    for (const auto &run : runs) {
        if (left == 0)
            break;
        const std::size_t take = std::min<std::size_t>(left, run->commentEnds.size());
        if (left != count)
            out.push_back(',');
        out.append(std::string_view(run->text.identity).substr(0, run->commentEnds[take - 1]));
        left -= static_cast<std::uint32_t>(take);
    }
    out.append(tail.identity);
}

void SitePiece::seal()
{
    std::vector<const ContentDigest::Bytes *> parts { &head.digest };
    for (const auto &run : runs)
        parts.push_back(&run->text.digest);
    parts.push_back(&tail.digest);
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
    const auto add = [&](const AnswerPiece &piece) {
        identity.push_back(piece.identity);
        gzip.push_back(piece.gzip);
        identitySize += piece.identity.size();
        gzipSize += piece.gzip.size();
    };
    for (std::size_t s = 0; s < sites.size(); ++s) {
        const SitePiece &site = *sites[s];
        if (s > 0)
            add(comma());
        add(site.head);
        for (const auto &run : site.runs)
            add(run->text);
        add(site.tail);
        parts.push_back(&site.digest);
        lastChanged = std::max(lastChanged, site.lastChanged());
    }
    digest = ContentDigest::ofAll(parts);
}

namespace {

// Cuts sites into blocks of SiteBlock::kSites, each sealed.
void appendBlocks(std::vector<std::shared_ptr<const SiteBlock>> &blocks,
                  std::span<const std::shared_ptr<const SitePiece>> sites)
{
    for (std::size_t at = 0; at < sites.size(); at += SiteBlock::kSites) {
        auto block = std::make_shared<SiteBlock>();
        const auto part = sites.subspan(at, std::min(SiteBlock::kSites, sites.size() - at));
        block->sites.assign(part.begin(), part.end());
        block->seal();
        blocks.push_back(std::move(block));
    }
}

bool bySiteNumber(const std::shared_ptr<const SitePiece> &site, std::int64_t index)
{
    return site->index < index;
}

// The first block whose last site is at or after the number.
template<typename Blocks>
auto blockFor(Blocks &blocks, std::int64_t index)
{
    return std::lower_bound(blocks.begin(), blocks.end(), index,
                            [](const auto &block, std::int64_t i) { return block->sites.back()->index < i; });
}

} // namespace

void CountryPiece::setSites(const std::vector<std::shared_ptr<const SitePiece>> &sites)
{
    blocks.clear();
    appendBlocks(blocks, sites);
    seal();
}

void CountryPiece::put(std::shared_ptr<const SitePiece> site)
{
    const auto at = blockFor(blocks, site->index);
    if (at == blocks.end()) {
        // After every held site, as new sites come: the last block, or a new one.
        if (!blocks.empty() && blocks.back()->sites.size() < SiteBlock::kSites) {
            auto last = std::make_shared<SiteBlock>(*blocks.back());
            last->sites.push_back(std::move(site));
            last->seal();
            blocks.back() = std::move(last);
        } else {
            appendBlocks(blocks, std::span(&site, 1));
        }
    } else {
        const std::vector<std::shared_ptr<const SitePiece>> &held = (*at)->sites;
        const auto slot = std::lower_bound(held.begin(), held.end(), site->index, bySiteNumber);
        if ((*slot)->index == site->index) {
            auto block = std::make_shared<SiteBlock>(**at);
            block->sites[static_cast<std::size_t>(slot - held.begin())] = std::move(site);
            block->seal();
            *at = std::move(block);
        } else {
            // Between held sites: every block from here on shifts by one.
            std::vector<std::shared_ptr<const SitePiece>> rest;
            for (auto b = at; b != blocks.end(); ++b)
                rest.insert(rest.end(), (*b)->sites.begin(), (*b)->sites.end());
            rest.insert(std::lower_bound(rest.begin(), rest.end(), site->index, bySiteNumber), std::move(site));
            blocks.erase(at, blocks.end());
            appendBlocks(blocks, rest);
        }
    }
    seal();
}

std::shared_ptr<const SitePiece> CountryPiece::find(std::int64_t site) const
{
    const auto at = blockFor(blocks, site);
    if (at == blocks.end())
        return nullptr;
    const auto &sites = (*at)->sites;
    const auto slot = std::lower_bound(sites.begin(), sites.end(), site, bySiteNumber);
    return slot != sites.end() && (*slot)->index == site ? *slot : nullptr;
}

std::vector<std::shared_ptr<const SitePiece>> CountryPiece::sites() const
{
    std::vector<std::shared_ptr<const SitePiece>> out;
    for (const auto &block : blocks)
        out.insert(out.end(), block->sites.begin(), block->sites.end());
    return out;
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
    std::size_t glue = 2;
    std::size_t runs = 2;
    for (const auto &country : answer->countries) {
        glue += 3 + country->blocks.size();
        runs += 3 + 2 * country->blocks.size();
    }
    // Reserved in full: the runs point into these lists.
    answer->m_glueIdentity.reserve(glue);
    answer->m_glueGzip.reserve(glue);
    answer->identity.reserve(runs);
    answer->gzip.reserve(runs);
    const auto addPiece = [&](const AnswerPiece &piece) {
        answer->m_glueIdentity.push_back(piece.identity);
        answer->m_glueGzip.push_back(piece.gzip);
        answer->identity.emplace_back(&answer->m_glueIdentity.back(), 1);
        answer->gzip.emplace_back(&answer->m_glueGzip.back(), 1);
        answer->identitySize += piece.identity.size();
        answer->gzipSize += piece.gzip.size();
    };
    std::vector<const ContentDigest::Bytes *> digests;
    addPiece(openBracket());
    for (std::size_t c = 0; c < answer->countries.size(); ++c) {
        const CountryPiece &country = *answer->countries[c];
        if (c > 0)
            addPiece(comma());
        addPiece(country.head);
        for (std::size_t b = 0; b < country.blocks.size(); ++b) {
            if (b > 0)
                addPiece(comma());
            const SiteBlock &block = *country.blocks[b];
            answer->identity.emplace_back(block.identity);
            answer->gzip.emplace_back(block.gzip);
            answer->identitySize += block.identitySize;
            answer->gzipSize += block.gzipSize;
        }
        addPiece(country.tail);
        digests.push_back(&country.digest);
    }
    addPiece(closeBracket());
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

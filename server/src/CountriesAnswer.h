#pragma once

#include "ContentDigest.h"
#include "TreeOrder.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvelo::server {

// One run of bytes of the /countries answer in both encodings: the JSON, a gzip member of
// its own (members laid end to end are one gzip stream, RFC 1952), and the SHA-256 of the
// JSON.
struct AnswerPiece
{
    std::string identity;
    std::string gzip;
    ContentDigest::Bytes digest {};

    // Compresses and digests the text; throws when zlib or OpenSSL fails.
    [[nodiscard]] static AnswerPiece of(std::string identity);
};

// One piece of a site: a run of its comments as the tree writes them (newest first, joined
// by ","), the first run led by the site's head, the last followed by its tail; where each
// comment ends in it.
struct SiteMember
{
    AnswerPiece text;
    std::uint32_t commentsBegin = 0; // where its first comment starts (or would)
    std::vector<std::uint32_t> commentEnds;
};

// A site's pieces of the tree. Its comments are cut into runs by their places counted from
// the oldest (kCommentsPerRun to a run), so a new comment changes only the newest run, and
// every process cuts the same tree the same way. A site after another in its country starts
// with the comma between them. With what the answers of changes since an older version
// need of it.
struct SitePiece
{
    static constexpr std::size_t kCommentsPerRun = 128;

    std::int64_t index = 0;
    std::int64_t country = 0;
    TreeOrder order; // its place among its country's sites
    bool leadingComma = false;
    std::vector<std::shared_ptr<const SiteMember>> members; // newest comments first; never empty
    std::uint32_t tailBegin = 0; // where the tail starts in the last member
    std::uint32_t commentCount = 0;
    // Of its members' digests, in order; set by seal().
    ContentDigest::Bytes digest {};
    // How many comments the site had from which version on (by change log number), oldest
    // first; the first entry is the version that first held it. Entries older than the
    // oldest version a process still answers for are dropped, except the last of them.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> commentCounts;

    // The comments it had in that version; none when the version did not hold it.
    [[nodiscard]] std::optional<std::uint32_t> commentsIn(std::uint64_t number) const;
    [[nodiscard]] std::uint64_t lastChanged() const { return commentCounts.back().first; }
    // The site as in the tree (without a leading comma) but with only its newest `count`
    // comments.
    void appendWithNewest(std::string &out, std::uint32_t count) const;
    // The same site with or without the leading comma: only its first member made again.
    [[nodiscard]] std::shared_ptr<const SitePiece> withLeadingComma(bool comma) const;
    void seal();
};

// Sites of a country in a row, with their pieces in order and the digest of their digests.
// A block ends after a site whose number says so (endsBlock: one in kSites on average) or
// after kMaxSites sites, so every process cuts the same tree the same way, and a new site,
// wherever its name puts it, copies and digests again the block it goes in (and, should that
// block overflow, the few after it up to the next end), never its sites' pieces.
struct SiteBlock
{
    static constexpr std::size_t kSites = 32;
    static constexpr std::size_t kMaxSites = 4 * kSites;

    // Whether the site of that number ends the block it is in.
    [[nodiscard]] static bool endsBlock(std::int64_t site);

    std::vector<std::shared_ptr<const SitePiece>> sites; // in answer order
    // Set by seal() once the sites are in.
    ContentDigest::Bytes digest {};
    std::vector<std::string_view> identity;
    std::vector<std::string_view> gzip;
    std::size_t identitySize = 0;
    std::size_t gzipSize = 0;
    std::uint64_t lastChanged = 0; // the newest of its sites'

    void seal();
};

// A country's head and tail and its sites in answer order (TreeOrder), in blocks. The head starts with the
// "[" of the answer or the "," after the country before, the last country's tail ends with
// the answer's "]". Changed by put() and setSites() while it is being made, immutable once
// in an answer.
struct CountryPiece
{
    std::int64_t index = 0;
    TreeOrder order; // its place among the countries
    AnswerPiece head;
    AnswerPiece tail;
    bool last = false;
    std::uint64_t firstHeld = 0; // the version that first held it
    std::int64_t highestSite = 0; // the highest number of its sites
    std::vector<std::shared_ptr<const SiteBlock>> blocks;
    // The digest of the digests of its head, its blocks and its tail, in order.
    ContentDigest::Bytes digest {};

    // The sites, in answer order, cut into blocks; the digest made.
    void setSites(std::vector<std::shared_ptr<const SitePiece>> sites);
    // The site put in its place in answer order (in place of a held one of that place); only
    // the blocks that change are made again, and the commas between sites kept right.
    void put(std::shared_ptr<const SitePiece> site);
    // The held piece of the site at that place, if any.
    [[nodiscard]] std::shared_ptr<const SitePiece> find(const TreeOrder &site) const;
    // Whether a held site goes before that place: then a site there leads with a comma.
    [[nodiscard]] bool holdsSiteBefore(const TreeOrder &site) const;
    [[nodiscard]] std::vector<std::shared_ptr<const SitePiece>> sites() const;
    // The head and tail as a country object of their own has them.
    [[nodiscard]] std::string_view plainHead() const;
    [[nodiscard]] std::string_view plainTail() const;

private:
    void seal();
};

// One version of the /countries answer: the tree in pieces, the list of them in order for
// each encoding (sent as they lie, never joined), and each encoding's strong entity tag,
// quoted as the ETag header carries it. The tag is the SHA-256 of the countries' digests in
// order, each of them of its pieces' digests (a site's of its own pieces'), so equal trees
// have equal tags in every process and after restarts, and a change digests only what it
// touched again; the gzip one ends in -gzip. Immutable once made, so it is shared by every
// request sending it.
struct CountriesAnswer
{
    // A body as runs of pieces: a block's list of pieces, or one piece between blocks.
    using Runs = std::vector<std::span<const std::string_view>>;

    std::vector<std::shared_ptr<const CountryPiece>> countries; // in answer order
    std::uint64_t number = 0; // the change log's number it reflects
    // Its runs in order, for each encoding. Making them costs a few entries per block, not
    // one per piece, so a change need not copy the list of every piece in the tree.
    Runs identity;
    Runs gzip;
    std::size_t identitySize = 0;
    std::size_t gzipSize = 0;
    std::string identityTag;
    std::string gzipTag;

    // The answer made of these countries: its lists and tags.
    [[nodiscard]] static std::shared_ptr<const CountriesAnswer>
    assemble(std::vector<std::shared_ptr<const CountryPiece>> countries, std::uint64_t number);
    // The JSON in one string (for tests and tools; requests get the pieces).
    [[nodiscard]] std::string identityText() const;
    [[nodiscard]] std::string gzipText() const;

private:
    // The pieces between blocks (countries' heads and tails), one run each.
    std::vector<std::string_view> m_glueIdentity;
    std::vector<std::string_view> m_glueGzip;
};

} // namespace tarvelo::server

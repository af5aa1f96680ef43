#include "CountriesAnswer.h"

#include "Gzip.h"

#include <algorithm>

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

std::string joined(const std::vector<std::string_view> &pieces, std::size_t size)
{
    std::string out;
    out.reserve(size);
    for (const std::string_view piece : pieces)
        out.append(piece);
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

void CountryPiece::seal()
{
    std::vector<const ContentDigest::Bytes *> parts { &head.digest };
    for (const auto &site : sites)
        parts.push_back(&site->digest);
    parts.push_back(&tail.digest);
    digest = ContentDigest::ofAll(parts);

    identity.clear();
    gzip.clear();
    identitySize = 0;
    gzipSize = 0;
    const auto add = [&](const AnswerPiece &piece) {
        identity.push_back(piece.identity);
        gzip.push_back(piece.gzip);
        identitySize += piece.identity.size();
        gzipSize += piece.gzip.size();
    };
    add(head);
    for (std::size_t s = 0; s < sites.size(); ++s) {
        if (s > 0)
            add(comma());
        add(sites[s]->head);
        for (const auto &run : sites[s]->runs)
            add(run->text);
        add(sites[s]->tail);
    }
    add(tail);
}

std::shared_ptr<const CountriesAnswer> CountriesAnswer::assemble(std::vector<std::shared_ptr<const CountryPiece>> countries,
                                                                 std::uint64_t number)
{
    auto answer = std::make_shared<CountriesAnswer>();
    answer->countries = std::move(countries);
    answer->number = number;
    std::size_t pieces = 2 + answer->countries.size();
    for (const auto &country : answer->countries)
        pieces += country->identity.size();
    answer->identity.reserve(pieces);
    answer->gzip.reserve(pieces);
    const auto add = [&](const std::vector<std::string_view> &identity, const std::vector<std::string_view> &gzip,
                         std::size_t identitySize, std::size_t gzipSize) {
        answer->identity.insert(answer->identity.end(), identity.begin(), identity.end());
        answer->gzip.insert(answer->gzip.end(), gzip.begin(), gzip.end());
        answer->identitySize += identitySize;
        answer->gzipSize += gzipSize;
    };
    const auto addPiece = [&](const AnswerPiece &piece) {
        add({ piece.identity }, { piece.gzip }, piece.identity.size(), piece.gzip.size());
    };
    std::vector<const ContentDigest::Bytes *> digests;
    addPiece(openBracket());
    for (std::size_t c = 0; c < answer->countries.size(); ++c) {
        const CountryPiece &country = *answer->countries[c];
        if (c > 0)
            addPiece(comma());
        add(country.identity, country.gzip, country.identitySize, country.gzipSize);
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

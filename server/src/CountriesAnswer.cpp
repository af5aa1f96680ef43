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

std::shared_ptr<const CountriesAnswer> CountriesAnswer::assemble(std::vector<std::shared_ptr<const CountryPiece>> countries,
                                                                 std::uint64_t number)
{
    auto answer = std::make_shared<CountriesAnswer>();
    answer->countries = std::move(countries);
    answer->number = number;
    std::size_t pieces = 2;
    for (const auto &country : answer->countries)
        pieces += 3 + 2 * country->sites.size();
    std::vector<const ContentDigest::Bytes *> digests;
    digests.reserve(pieces);
    answer->identity.reserve(pieces);
    answer->gzip.reserve(pieces);
    const auto add = [&](const AnswerPiece &piece) {
        answer->identity.push_back(piece.identity);
        answer->gzip.push_back(piece.gzip);
        answer->identitySize += piece.identity.size();
        answer->gzipSize += piece.gzip.size();
        digests.push_back(&piece.digest);
    };
    add(openBracket());
    for (const auto &country : answer->countries) {
        if (country != answer->countries.front())
            add(comma());
        add(country->head);
        for (const auto &site : country->sites) {
            if (site != country->sites.front())
                add(comma());
            add(site->text);
        }
        add(country->tail);
    }
    add(closeBracket());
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

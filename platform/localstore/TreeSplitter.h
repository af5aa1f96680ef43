#pragma once

#include "localstore/JsonKeyMatcher.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Cuts the country tree's JSON, fed in chunks of any size as it arrives, into its site objects
// and each country's own fields, handing each over as soon as it is complete, so that neither
// the whole answer nor a whole country is ever held. It checks the structure it walks (one
// array of country objects; in a country, key : value members; a "sites" member null or an
// array of objects); what lies inside the pieces (numbers, literals, UTF-8) is left to the
// decoder that reads them.
class TreeSplitter
{
public:
    struct Handler {
        virtual ~Handler() = default;
        // One site object of the current country, `{` to `}` as it came. The view is valid
        // during the call only. False stops the splitter.
        virtual bool site(std::string_view siteJson) = 0;
        // A country object ended: its JSON with the "sites" array emptied, and the offset just
        // after that array's `[` (npos when the country has no sites array), so that
        // head.substr(0, sitesAt) + sites + head.substr(sitesAt) is the country as it came.
        // The head has SpareBytes zeroed bytes allocated behind its end. False stops.
        virtual bool country(std::string head, std::size_t sitesAt) = 0;
    };

    static constexpr std::size_t DefaultMaxPieceBytes = std::size_t(64) << 20;
    // Nesting allowed inside one piece, as deep as the decoder goes.
    static constexpr std::size_t MaxDepth = 1024;
    static constexpr std::size_t SpareBytes = 64;

    // maxPieceBytes bounds one site object and one country's head (its fields beyond the
    // sites), so that hostile input cannot make the splitter hold more than that.
    explicit TreeSplitter(Handler &handler, std::size_t maxPieceBytes = DefaultMaxPieceBytes);

    // The next bytes of the answer. False once the input was refused or a handler stopped.
    bool feed(std::string_view chunk);
    // The answer ended: true only if exactly one whole array was read and nothing stopped.
    bool finish();

    // Why the input was refused (what, at which byte offset); empty when it was not, also
    // when a handler stopped the splitter.
    [[nodiscard]] const std::string &error() const { return m_error; }
    [[nodiscard]] bool stopped() const { return m_state == State::Stopped; }
    // Bytes walked so far; after a refusal, the offset of the byte refused.
    [[nodiscard]] std::uint64_t bytesRead() const { return m_consumed; }

private:
    enum class State : std::uint8_t {
        BeforeTree, TreeStart, BeforeCountry, AfterCountry,
        CountryStart, BeforeKey, Key, AfterKey, BeforeValue, Scalar, AfterValue,
        SitesNull, SitesStart, BeforeSite, AfterSite,
        Skip, SkipString, SkipEscape,
        AfterTree, Failed, Stopped,
    };

    static bool skipsSpace(State state);
    bool fail(std::uint64_t at, const std::string &what);
    [[nodiscard]] bool push(char opener);
    [[nodiscard]] bool pop(char closer);

    Handler &m_handler;
    std::size_t m_maxPieceBytes;
    State m_state = State::BeforeTree;
    std::uint64_t m_consumed = 0;
    std::string m_error;

    // The current country: its head so far, begun at m_countryStart.
    std::string m_head;
    bool m_inHead = false;
    std::size_t m_sitesAt = std::string::npos;
    bool m_sawSites = false;
    bool m_valueIsSites = false;
    std::uint64_t m_countryStart = 0;
    std::uint64_t m_keyStart = 0;
    JsonKeyMatcher m_key{"sites"};
    int m_nullMatched = 0; // bytes of "null" seen for the sites value

    // The value being skipped by depth: a site object or another member's value.
    bool m_skippingSite = false;
    std::size_t m_depth = 0;
    std::array<std::uint64_t, MaxDepth / 64> m_objectOpeners{}; // bit set: `{`, clear: `[`
    std::string m_piece; // a site begun in an earlier chunk
    bool m_inPiece = false;
    std::uint64_t m_pieceStart = 0;
};

// A site object's comments array cut out: the same object with "comments":[] and the array's
// inner text, so head.substr(0, commentsAt) + comments + head.substr(commentsAt) is the site;
// commentsAt is npos when the site has no comments array (null or no such member).
struct SiteSplit {
    std::string head;
    std::size_t commentsAt = std::string::npos;
    std::string comments;
};
// Nothing when the bytes are not one object of key : value members, when "comments" is
// neither null nor an array, or when it appears twice.
[[nodiscard]] std::optional<SiteSplit> splitSite(std::string_view siteJson);

} // namespace platform

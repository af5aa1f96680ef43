/*
 * Cuts a country tree, arriving as JSON in chunks of any size, into pieces without parsing it
 * whole. A state machine walks the bytes once, handing each site's text to the handler as it
 * closes, and then the country's own JSON with its sites array emptied, so a country comes after
 * its sites. The members carry the state, the nesting and any unfinished piece from one chunk to
 * the next, so chunks must come in order and finish() must follow the last. A separate function
 * takes the comments out of one complete site in the same way.
 */
#include "localstore/TreeSplitter.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace platform {

namespace {

constexpr std::size_t npos = std::string::npos;

// Just the four whitespace characters of JSON; std::isspace would also accept a form feed or a
// vertical tab.
bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// The bytes that matter while a value is skipped by depth: strings and brackets.
constexpr std::array<bool, 256> structuralBytes()
{
    std::array<bool, 256> table{};
    for (const unsigned char c : {'"', '{', '}', '[', ']'})
        table[c] = true;
    return table;
}
constexpr std::array<bool, 256> Structural = structuralBytes();

// What ends a number or a literal: whitespace and JSON punctuation.
bool endsScalar(char c)
{
    return isSpace(c) || c == ',' || c == '}' || c == ']' || c == '{' || c == '[' || c == '"' || c == ':';
}

// For error messages: printable ASCII is quoted and any other byte is given in hex, so a newline
// reads as byte 0x0a and a lone part of a UTF-8 sequence never gets into the text.
std::string describe(char c)
{
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7f)
        return std::string("'") + c + "'";
    char text[16];
    std::snprintf(text, sizeof text, "byte 0x%02x", u);
    return text;
}

// The index just after the string whose opening quote is before `i`, or npos.
std::size_t skipString(std::string_view s, std::size_t i)
{
    while (i < s.size()) {
        // The backslash takes the next byte with it, so an escaped quote does not end the string.
        // If the backslash is the last byte, i passes the end and the result is npos.
        if (s[i] == '\\')
            i += 2;
        else if (s[i++] == '"')
            return i;
    }
    return npos;
}

// The index just after the value that starts at `i`, or npos when it does not end well.
std::size_t skipValue(std::string_view s, std::size_t i)
{
    if (i >= s.size())
        return npos;
    if (s[i] == '"')
        return skipString(s, i + 1);
    // A number or literal is measured, not checked: it runs to the next delimiter. A delimiter
    // right at the start means that there is no value.
    if (s[i] != '{' && s[i] != '[') {
        if (endsScalar(s[i]))
            return npos;
        while (i < s.size() && !endsScalar(s[i]))
            ++i;
        return i;
    }
    std::array<char, TreeSplitter::MaxDepth> openers;
    std::size_t depth = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '"') {
            i = skipString(s, i + 1);
            if (i == npos)
                return npos;
            continue;
        }
        if (c == '{' || c == '[') {
            if (depth == openers.size())
                return npos;
            openers[depth++] = c;
        } else if (c == '}' || c == ']') {
            // depth is at least 1 here, because the first byte was an opener and the function
            // returns as soon as depth is back at 0.
            if (openers[--depth] != (c == '}' ? '{' : '['))
                return npos;
            if (depth == 0)
                return i + 1;
        }
        ++i;
    }
    return npos;
}

} // namespace

// Whitespace between tokens is skipped; inside a key, a literal or a skipped value it is kept.
bool TreeSplitter::skipsSpace(State state)
{
    switch (state) {
    case State::Key:
    case State::Scalar:
    case State::SitesNull:
    case State::Skip:
    case State::SkipString:
    case State::SkipEscape:
        return false;
    default:
        return true;
    }
}

TreeSplitter::TreeSplitter(Handler &handler, std::size_t maxPieceBytes) : m_handler(handler), m_maxPieceBytes(maxPieceBytes) {}

// Ends the walk for good and returns false, so that callers can return its result. The offset may
// lie before the current byte, such as the start of an oversized site. Assigning new strings gives
// the buffers' memory back, which clear() would not.
bool TreeSplitter::fail(std::uint64_t at, const std::string &what)
{
    m_error = what + " at byte " + std::to_string(at);
    m_state = State::Failed;
    m_consumed = at;
    m_head = std::string();
    m_piece = std::string();
    return false;
}

// Keeps one bit per open bracket, 1 for an object and 0 for an array: after "[{" the two lowest
// bits are 10. The bit is written in both cases because an earlier, closed bracket may have left
// its own there. False when the nesting is at its limit.
bool TreeSplitter::push(char opener)
{
    if (m_depth == MaxDepth)
        return false;
    std::uint64_t &word = m_objectOpeners[m_depth / 64];
    const std::uint64_t bit = std::uint64_t(1) << (m_depth % 64);
    word = opener == '{' ? word | bit : word & ~bit;
    ++m_depth;
    return true;
}

// Needs at least one open bracket. In the Skip state that holds, since a value's first bracket is
// pushed before the state is entered and the state is left once depth is 0.
bool TreeSplitter::pop(char closer)
{
    --m_depth;
    const bool object = (m_objectOpeners[m_depth / 64] >> (m_depth % 64)) & 1;
    return object == (closer == '}');
}

bool TreeSplitter::feed(std::string_view chunk)
{
    if (m_state == State::Failed || m_state == State::Stopped)
        return false;
    const char *const begin = chunk.data();
    const char *const end = begin + chunk.size();
    // m_consumed stays as it was until the call ends, so offsets are counted from the first byte
    // of the whole tree, not of this chunk.
    const std::uint64_t base = m_consumed;
    const char *p = begin;
    // Where this chunk's part of the current country's head, or of the current site, begins.
    const char *headFrom = m_inHead ? begin : nullptr;
    const char *pieceFrom = m_inPiece ? begin : nullptr;

    auto offset = [&](const char *q) { return base + static_cast<std::uint64_t>(q - begin); };
    // headFrom is null while a site is being taken, so pieceFrom alone tells which of the two
    // outgrew the bound. The error names where that piece began.
    auto tooLarge = [&] {
        return pieceFrom ? fail(m_pieceStart, "a site larger than " + std::to_string(m_maxPieceBytes) + " bytes, starting")
                         : fail(m_countryStart, "a country larger than " + std::to_string(m_maxPieceBytes)
                                                    + " bytes without its sites, starting");
    };
    auto takeHead = [&](const char *to) {
        // The walk works out its limit before each step, so bytes whose start was set within a
        // step may be measured here first.
        if (m_head.size() + static_cast<std::size_t>(to - headFrom) > m_maxPieceBytes)
            return tooLarge();
        m_head.append(headFrom, to);
        return true;
    };
    // The handler asked to stop. Unlike fail() this leaves m_error alone, and m_consumed ends up
    // just after the piece that was handed over.
    auto halt = [&] {
        m_state = State::Stopped;
        m_consumed = offset(p);
        return false;
    };
    // The country's `}` is at p - 1.
    auto endCountry = [&] {
        if (!takeHead(p))
            return false;
        headFrom = nullptr;
        std::string head = std::move(m_head);
        m_head = std::string();
        const std::size_t size = head.size();
        // Growing fills the spare bytes with zeros and shrinking keeps them allocated, so the head
        // has its true size with zeroed room behind it.
        head.resize(size + SpareBytes);
        head.resize(size);
        // Set before the handler is called, as halt() must be able to replace it with Stopped.
        m_state = State::AfterCountry;
        return m_handler.country(std::move(head), m_sitesAt) || halt();
    };
    // The skipped value's last byte is at p - 1.
    auto endValue = [&] {
        // A value that is not a site belongs to the country's head. headFrom still marks where
        // that began, so nothing is copied here.
        if (!m_skippingSite) {
            m_state = State::AfterValue;
            return true;
        }
        std::string_view site(pieceFrom, static_cast<std::size_t>(p - pieceFrom));
        // A site that lies within one chunk is passed on as a view of that chunk. Only one cut
        // between chunks is joined: fed as 6 and 4 bytes, the 6 wait in m_piece and the 4 are
        // added here. The handler must copy what it wants to keep.
        if (!m_piece.empty()) {
            m_piece.append(site);
            site = m_piece;
        }
        pieceFrom = nullptr;
        m_state = State::AfterSite;
        const bool go = m_handler.site(site);
        // Comes after the handler's call because the view may point into m_piece. The buffer is
        // kept for the next cut site unless it has grown past 1 MiB.
        if (m_piece.capacity() > (std::size_t(1) << 20))
            m_piece = std::string();
        else
            m_piece.clear();
        return go || halt();
    };
    auto startSite = [&] {
        // The opening brace is consumed here, so it is pushed here too and Skip starts at depth 1.
        // With the depth just reset, that push has room.
        m_skippingSite = true;
        m_depth = 0;
        (void)push('{');
        pieceFrom = p;
        m_pieceStart = offset(p);
        m_state = State::Skip;
        ++p;
    };
    // Where a string's text needs a closer look: the next backslash or quote. The next quote
    // is kept once found, so that a string full of escapes is still read in one pass.
    const char *quoteAt = nullptr;
    const char *quoteLimit = nullptr;
    auto endOfPlainText = [&](const char *limit) {
        // In a\nb" the quote at 4 is found once and used again after the escape. An escaped quote
        // falls behind p and brings a new search. A changed limit does too, since "no quote found"
        // holds only up to the old one.
        if (!quoteAt || quoteAt < p || quoteLimit != limit) {
            const void *found = std::memchr(p, '"', static_cast<std::size_t>(limit - p));
            quoteAt = found ? static_cast<const char *>(found) : limit;
            quoteLimit = limit;
        }
        const void *backslash = std::memchr(p, '\\', static_cast<std::size_t>(quoteAt - p));
        return backslash ? static_cast<const char *>(backslash) : quoteAt;
    };
    // The head goes on at the ']', directly behind the '[' it stopped at.
    // {"sites":[{"index":1}],"x":2} leaves the head {"sites":[],"x":2} with m_sitesAt at 10;
    // whitespace and commas between sites are dropped.
    auto closeSites = [&] {
        headFrom = p;
        m_state = State::AfterValue;
        ++p;
    };

    while (p < end) {
        // Where the piece being taken (a site or a country's head) would outgrow the bound:
        // refused at that very byte, so that the outcome never depends on how the answer is cut.
        const char *limit = end;
        // With a bound of 100, 60 bytes in m_piece and 50 more in the chunk, the limit lies 40
        // bytes in. A site that closes on its 100th byte passes, because endValue clears pieceFrom
        // before the next test.
        if (pieceFrom && m_maxPieceBytes - m_piece.size() < static_cast<std::size_t>(end - pieceFrom))
            limit = pieceFrom + (m_maxPieceBytes - m_piece.size());
        else if (headFrom && m_maxPieceBytes - m_head.size() < static_cast<std::size_t>(end - headFrom))
            limit = headFrom + (m_maxPieceBytes - m_head.size());
        if (p >= limit)
            return tooLarge();
        const char c = *p;
        // Skipped does not mean removed: a head is taken as a range of bytes, so whitespace within
        // it stays.
        if (isSpace(c) && skipsSpace(m_state)) {
            ++p;
            continue;
        }
        switch (m_state) {
        case State::BeforeTree:
            if (c != '[')
                return fail(offset(p), "the country tree is not a JSON array: found " + describe(c));
            m_state = State::TreeStart;
            ++p;
            break;
        case State::TreeStart:
        case State::BeforeCountry:
            // An end is accepted only straight after the '['. After a comma the state is
            // BeforeCountry, which is how "[{},]" gets refused.
            if (c == ']' && m_state == State::TreeStart) {
                m_state = State::AfterTree;
                ++p;
                break;
            }
            if (c != '{')
                return fail(offset(p), std::string(m_state == State::TreeStart ? "expected a country object or ']'"
                                                                               : "expected a country object after ','")
                                           + ", found " + describe(c));
            m_head.clear();
            headFrom = p;
            m_sitesAt = npos;
            m_sawSites = false;
            m_countryStart = offset(p);
            m_state = State::CountryStart;
            ++p;
            break;
        case State::AfterCountry:
            if (c != ',' && c != ']')
                return fail(offset(p), "expected ',' or ']' after a country, found " + describe(c));
            m_state = c == ',' ? State::BeforeCountry : State::AfterTree;
            ++p;
            break;
        case State::CountryStart:
        case State::BeforeKey:
            // The same split as for the tree: '}' may follow the '{' but not a comma, so {"a":1,}
            // is refused.
            if (c == '}' && m_state == State::CountryStart) {
                ++p;
                if (!endCountry())
                    return false;
                break;
            }
            if (c != '"')
                return fail(offset(p), std::string(m_state == State::CountryStart ? "expected a key or '}' in a country"
                                                                                  : "expected a key after ',' in a country")
                                           + ", found " + describe(c));
            m_key.reset();
            m_keyStart = offset(p);
            m_state = State::Key;
            ++p;
            break;
        case State::Key:
            // The key is matched byte by byte, so one cut between two chunks needs no buffer. A
            // quote within an escape belongs to the key.
            if (c == '"' && !m_key.inEscape())
                m_state = State::AfterKey;
            else if (!m_key.feed(c))
                return fail(offset(p), "an invalid escape in a country's key");
            ++p;
            break;
        case State::AfterKey:
            if (c != ':')
                return fail(offset(p), "expected ':' after a country's key, found " + describe(c));
            m_valueIsSites = m_key.matches();
            // The exchange gives false the first time and true from then on. A head has room for
            // one offset, m_sitesAt, so a second array could not be put back.
            if (m_valueIsSites && std::exchange(m_sawSites, true))
                return fail(m_keyStart, "a second sites member in one country");
            m_state = State::BeforeValue;
            ++p;
            break;
        case State::BeforeValue:
            if (m_valueIsSites) {
                // With null the member stays in the head as written and m_sitesAt stays npos,
                // which tells it apart from an empty array.
                if (c == 'n') {
                    m_nullMatched = 1;
                    m_state = State::SitesNull;
                    ++p;
                    break;
                }
                if (c != '[')
                    return fail(offset(p), "a country's sites hold " + describe(c) + " where null or an array is expected");
                ++p;
                // Taken after the '[' is passed, so that the head ends with it and its size is the
                // offset at which the sites go back in.
                if (!takeHead(p))
                    return false;
                m_sitesAt = m_head.size();
                headFrom = nullptr;
                m_state = State::SitesStart;
                break;
            }
            // An earlier site may have left this set, and endValue would then hand a plain member
            // to the handler as a site.
            m_skippingSite = false;
            m_depth = 0;
            if (c == '"') {
                m_state = State::SkipString;
            } else if (c == '{' || c == '[') {
                (void)push(c);
                m_state = State::Skip;
            } else if (endsScalar(c)) {
                return fail(offset(p), "expected a value in a country, found " + describe(c));
            } else {
                m_state = State::Scalar;
            }
            ++p;
            break;
        case State::Scalar:
            while (p < limit && !endsScalar(*p))
                ++p;
            // The delimiter is left for AfterValue. At the limit the state stays Scalar, since a
            // number cut as 12 and 34 goes on in the next chunk.
            if (p < limit)
                m_state = State::AfterValue;
            break;
        case State::SitesNull:
            if (c != "null"[m_nullMatched])
                return fail(offset(p), "a country's sites hold " + describe(c) + " where null or an array is expected");
            // BeforeValue has already matched the 'n', so the count starts at 1. Anything glued to
            // the word, as in "nullx", is refused by AfterValue.
            if (++m_nullMatched == 4)
                m_state = State::AfterValue;
            ++p;
            break;
        case State::AfterValue:
            if (c == ',') {
                m_state = State::BeforeKey;
                ++p;
            } else if (c == '}') {
                ++p;
                if (!endCountry())
                    return false;
            } else {
                return fail(offset(p), "expected ',' or '}' after a country's member, found " + describe(c));
            }
            break;
        case State::SitesStart:
        case State::BeforeSite:
            if (c == ']' && m_state == State::SitesStart) {
                closeSites();
            } else if (c == '{') {
                startSite();
            } else {
                return fail(offset(p), (m_state == State::BeforeSite && c == ']' ? std::string("a ',' before the end of the sites")
                                                                                  : "a site that is not an object: found " + describe(c)));
            }
            break;
        case State::AfterSite:
            if (c == ',') {
                m_state = State::BeforeSite;
                ++p;
            } else if (c == ']') {
                closeSites();
            } else {
                return fail(offset(p), "expected ',' or ']' after a site, found " + describe(c));
            }
            break;
        case State::Skip: {
            while (p < limit && !Structural[static_cast<unsigned char>(*p)])
                ++p;
            // Either the chunk is used up or the piece is too large; the top of the loop tells
            // which.
            if (p == limit)
                break;
            const char s = *p;
            if (s == '"') {
                m_state = State::SkipString;
            } else if (s == '{' || s == '[') {
                if (!push(s))
                    return fail(offset(p), "nested deeper than " + std::to_string(MaxDepth) + " levels");
            } else if (!pop(s)) {
                return fail(offset(p), "a mismatched " + describe(s));
            }
            ++p;
            // p has to be past the closing bracket before this call, as endValue takes the value's
            // last byte to be at p - 1.
            if (m_depth == 0 && !endValue())
                return false;
            break;
        }
        case State::SkipString:
            p = endOfPlainText(limit);
            if (p == limit)
                break;
            m_state = *p == '\\' ? State::SkipEscape : State::Skip;
            ++p;
            // At depth 0 the string was itself the member's value and ends with its quote. Deeper
            // down it is part of an object or array, and Skip goes on.
            if (m_state == State::Skip && m_depth == 0 && !endValue())
                return false;
            break;
        case State::SkipEscape:
            m_state = State::SkipString;
            ++p;
            break;
        case State::AfterTree:
            return fail(offset(p), "unexpected " + describe(c) + " after the country tree");
        case State::Failed:
        case State::Stopped:
            return false;
        }
    }

    // The caller's chunk may be gone by the next call, so the unfinished part is copied into the
    // members and the two flags make that call resume at its first byte.
    if (headFrom && !takeHead(end))
        return false;
    if (pieceFrom)
        m_piece.append(pieceFrom, end); // within the bound, which the walk keeps
    m_inHead = headFrom != nullptr;
    m_inPiece = pieceFrom != nullptr;
    m_consumed = base + chunk.size();
    return true;
}

// To be called after the last chunk, since feed() cannot tell a tree that was cut short from one
// still arriving. A walk the handler stopped gives false as well.
bool TreeSplitter::finish()
{
    switch (m_state) {
    case State::AfterTree:
        return true;
    case State::Failed:
    case State::Stopped:
        return false;
    case State::BeforeTree:
        return fail(m_consumed, "the country tree is empty");
    default:
        // Between sites neither flag is set, because the head pauses from '[' to ']'. Those three
        // states are therefore named to report a cut inside a country.
        return fail(m_consumed, std::string("the country tree ends early")
                                    + (m_inPiece ? ", inside a site," : m_inHead || m_state == State::SitesStart
                                                                              || m_state == State::BeforeSite
                                                                              || m_state == State::AfterSite
                                                                          ? ", inside a country,"
                                                                          : ""));
    }
}

// Needs the complete text of one site. Putting the comments back into the head at commentsAt gives
// the input again byte for byte; text whose structure does not hold gives nothing.
std::optional<SiteSplit> splitSite(std::string_view s)
{
    std::size_t i = 0;
    auto skipSpace = [&] {
        while (i < s.size() && isSpace(s[i]))
            ++i;
    };
    auto at = [&](char c) { return i < s.size() && s[i] == c; };
    skipSpace();
    if (!at('{'))
        return std::nullopt;
    ++i;
    skipSpace();
    std::size_t open = npos;
    std::size_t close = npos;
    bool sawComments = false;
    JsonKeyMatcher key("comments");
    if (at('}')) {
        ++i;
    } else {
        for (;;) {
            skipSpace();
            if (!at('"'))
                return std::nullopt;
            key.reset();
            for (++i;; ++i) {
                if (i == s.size())
                    return std::nullopt;
                if (s[i] == '"' && !key.inEscape())
                    break;
                if (!key.feed(s[i]))
                    return std::nullopt;
            }
            ++i;
            const bool isComments = key.matches();
            skipSpace();
            if (!at(':'))
                return std::nullopt;
            ++i;
            skipSpace();
            if (isComments) {
                // Only one comments member is accepted, and one that is null counts too, since a
                // single offset is all the result can carry.
                if (std::exchange(sawComments, true))
                    return std::nullopt;
                if (s.substr(i, 4) == "null") {
                    i += 4;
                } else if (at('[')) {
                    const std::size_t after = skipValue(s, i);
                    if (after == npos)
                        return std::nullopt;
                    // In {"comments":[1,2],"a":3} open is 13 and close is 16, so the comments are
                    // 1,2 and the head becomes {"comments":[],"a":3}.
                    open = i + 1;
                    close = after - 1;
                    i = after;
                } else {
                    return std::nullopt;
                }
            } else {
                i = skipValue(s, i);
                if (i == npos)
                    return std::nullopt;
            }
            skipSpace();
            if (at(',')) {
                ++i;
                // The next round insists on a quote, so a comma before the closing brace is
                // refused.
                continue;
            }
            if (!at('}'))
                return std::nullopt;
            ++i;
            break;
        }
    }
    skipSpace();
    if (i != s.size())
        return std::nullopt;
    SiteSplit split;
    // Reached when comments are absent or null: the head is the whole text and commentsAt is left
    // unset. An empty array goes on below instead, with an offset and empty comments.
    if (open == npos) {
        split.head.assign(s);
        return split;
    }
    split.head.reserve(s.size() - (close - open));
    split.head.append(s.substr(0, open)).append(s.substr(close));
    split.commentsAt = open;
    split.comments.assign(s.substr(open, close - open));
    return split;
}

} // namespace platform

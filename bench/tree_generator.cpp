#include "tree_generator.h"

#include <array>
#include <string_view>

namespace bench {

namespace {

// Small deterministic generator (xorshift32): the same seed gives the same tree everywhere.
class Random
{
public:
    explicit Random(std::uint32_t seed) : m_state(seed ? seed : 0x9E3779B9u) {}
    std::uint32_t next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
    bool oneIn(int n) { return below(n) == 0; }

private:
    std::uint32_t m_state;
};

constexpr std::array<std::string_view, 12> Countries = {
    "Spain", "Portugal", "France", "Morocco", "Italy", "Greece", "Turkey", "Bulgaria", "Romania", "Hungary",
    "Poland", "Estonia"};

constexpr std::array<std::string_view, 48> Words = {
    "marsh", "heron", "reed", "lagoon", "dunes", "eagle", "pine", "cork", "oak", "river", "estuary", "cliff",
    "stork", "kite", "harrier", "flamingo", "spoonbill", "ibis", "bittern", "warbler", "shrike", "bee-eater",
    "roller", "hoopoe", "vulture", "bustard", "sandgrouse", "plover", "avocet", "stilt", "tern", "gull",
    "observed", "early", "morning", "near", "the", "hide", "flock", "pair", "juvenile", "calling", "over",
    "water", "north", "track", "car park", "Doñana"};

void appendWords(std::string &out, Random &random, int minWords, int maxWords)
{
    const int count = minWords + random.below(maxWords - minWords + 1);
    for (int i = 0; i < count; ++i) {
        if (i)
            out += (random.oneIn(12) ? ", " : " ");
        out += Words[static_cast<std::size_t>(random.below(static_cast<int>(Words.size())))];
    }
}

void key(std::string &out, std::string_view name, bool first = false)
{
    if (!first)
        out += ',';
    out += '"';
    out += name;
    out += "\":";
}

void text(std::string &out, std::string_view value)
{
    out += '"';
    out += value;
    out += '"';
}

void sentenceText(std::string &out, Random &random, int minWords, int maxWords)
{
    out += '"';
    appendWords(out, random, minWords, maxWords);
    if (random.oneIn(20))
        out += " \\\"quoted\\\"";
    if (random.oneIn(25))
        out += "\\nsecond line";
    out += '.';
    out += '"';
}

void comment(std::string &out, Random &random, int siteIndex, long long &commentIndex)
{
    const bool lacksAuthor = random.oneIn(50);
    out += '{';
    key(out, "sessionStatus", true);
    text(out, "VALID");
    key(out, "site");
    text(out, std::to_string(siteIndex));
    if (!lacksAuthor) {
        key(out, "author");
        out += '"';
        appendWords(out, random, 1, 2);
        out += '"';
    }
    key(out, "index");
    text(out, std::to_string(++commentIndex));
    key(out, "_explicitType");
    text(out, "valueObjects.Comments");
    key(out, "comment");
    sentenceText(out, random, 12, 40);
    key(out, "date");
    text(out, std::to_string(1 + random.below(28)) + "/" + std::to_string(1 + random.below(12)) + "/2012");
    out += '}';
}

} // namespace

std::string generateCountriesJson(const TreeShape &shape)
{
    Random random(shape.seed);
    std::string out;
    out.reserve(static_cast<std::size_t>(shape.comments()) * 300 + 4096);
    long long commentIndex = 0;
    int siteIndex = 0;
    out += '[';
    for (int c = 0; c < shape.countries; ++c) {
        if (c)
            out += ',';
        out += '{';
        key(out, "site", true);
        out += "null";
        key(out, "comments");
        out += "null";
        key(out, "sessionStatus");
        text(out, "VALID");
        key(out, "sites");
        out += '[';
        for (int s = 0; s < shape.sitesPerCountry; ++s) {
            if (s)
                out += ',';
            ++siteIndex;
            const bool lacksLocation = random.oneIn(50);
            out += '{';
            key(out, "sessionStatus", true);
            text(out, "VALID");
            key(out, "site");
            out += '"';
            appendWords(out, random, 2, 4);
            out += '"';
            key(out, "index");
            text(out, std::to_string(siteIndex));
            if (!lacksLocation) {
                key(out, "location");
                sentenceText(out, random, 5, 10);
            }
            key(out, "description");
            sentenceText(out, random, 30, 70);
            key(out, "mapURL");
            text(out, "site" + std::to_string(siteIndex) + ".png");
            key(out, "_explicitType");
            text(out, "valueObjects.Sites");
            key(out, "date");
            text(out, "2012-0" + std::to_string(1 + random.below(9)) + "-1" + std::to_string(random.below(10)));
            key(out, "comments");
            out += '[';
            for (int m = 0; m < shape.commentsPerSite; ++m) {
                if (m)
                    out += ',';
                comment(out, random, siteIndex, commentIndex);
            }
            out += ']';
            key(out, "country");
            text(out, std::to_string(c + 1));
            key(out, "observations");
            sentenceText(out, random, 3, 8);
            out += '}';
        }
        out += ']';
        key(out, "index");
        text(out, std::to_string(c + 1));
        key(out, "mapURL");
        text(out, std::string(Countries[static_cast<std::size_t>(c) % Countries.size()]) + ".png");
        key(out, "_explicitType");
        text(out, "valueObjects.Countries");
        key(out, "country");
        text(out, Countries[static_cast<std::size_t>(c) % Countries.size()]);
        out += '}';
    }
    out += ']';
    return out;
}

} // namespace bench

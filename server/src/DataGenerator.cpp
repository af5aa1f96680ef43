#include "DataGenerator.h"

#include "SampleData.h"

#include <array>
#include <cmath>
#include <random>
#include <string>

namespace tarvelo::server {

namespace {

constexpr std::array kSpecies = {
    "Grey Heron", "Little Egret", "Marsh Harrier", "Common Crane", "Black-tailed Godwit", "Avocet",
    "Spoonbill", "Kingfisher", "Bluethroat", "Bearded Tit", "White-tailed Eagle", "Osprey",
    "Curlew Sandpiper", "Little Stint", "Purple Heron", "Bittern", "Hobby", "Red Kite",
    "Great Spotted Woodpecker", "Nightingale", "Sedge Warbler", "Reed Bunting", "Lapwing", "Ruff",
};
constexpr std::array kPlaces = {
    "North Marsh", "Heron Lake", "Reed Bay", "Willow Creek", "Dune Valley", "Old Quarry",
    "Eagle Ridge", "Long Lagoon", "Alder Carr", "Salt Pans", "Pine Point", "Meadow Hide",
};
constexpr std::array kWords = {
    "the", "early", "morning", "light", "along", "reed", "edge", "two", "several", "calling",
    "over", "water", "from", "hide", "near", "car", "park", "flock", "feeding", "on", "mud",
    "high", "tide", "quietly", "then", "flew", "west", "good", "views", "scope", "wind", "south",
};

// Random text of roughly the given length, built from words so it compresses like prose.
std::string words(std::mt19937 &rng, std::size_t length)
{
    std::uniform_int_distribution<std::size_t> pick(0, kWords.size() - 1);
    std::string out;
    while (out.size() < length) {
        if (!out.empty())
            out.push_back(' ');
        out.append(kWords[pick(rng)]);
    }
    return out;
}

} // namespace

BirdingContent DataGenerator::generate(const GeneratedSize &size)
{
    std::mt19937 rng(20261222);
    std::uniform_int_distribution<std::size_t> species(0, kSpecies.size() - 1);
    std::uniform_int_distribution<std::size_t> place(0, kPlaces.size() - 1);
    std::uniform_int_distribution<int> day(1, 28);
    static constexpr std::array kMonths = { "January", "February", "March", "April", "May", "June",
                                            "July", "August", "September", "October", "November", "December" };
    std::uniform_int_distribution<std::size_t> month(0, kMonths.size() - 1);
    const auto date = [&] { return std::to_string(day(rng)) + " " + kMonths[month(rng)] + " 2026"; };

    // Positions come from a generator of their own, so the texts stay those of the same seed
    // without positions. Each country is a box of 6 by 8 degrees somewhere on the globe.
    std::mt19937 places(20261225);
    std::uniform_real_distribution<double> boxLatitude(-50, 60);
    std::uniform_real_distribution<double> boxLongitude(-170, 170);
    std::uniform_real_distribution<double> offset(-1, 1);
    // Numbers padded to one width, so the countries' names sort in the order of their numbers,
    // as the app expects of the countries it lists.
    const std::size_t width = std::to_string(size.countries).size();

    BirdingContent out;
    for (int c = 1; c <= size.countries; ++c) {
        std::string number = std::to_string(c);
        number.insert(0, width - number.size(), '0');
        out.countries.push_back({ c, "Country " + number, "country-" + std::to_string(c) + ".png" });
        const double latitude = boxLatitude(places);
        const double longitude = boxLongitude(places);
        for (int s = 1; s <= size.sitesPerCountry; ++s) {
            const auto siteIndex = static_cast<std::int64_t>(out.sites.size() + 1);
            SiteRecord site;
            site.index = siteIndex;
            site.country = c;
            site.site = std::string(kPlaces[place(rng)]) + " " + std::to_string(s);
            site.location = words(rng, 80);
            site.description = words(rng, 320);
            site.date = date();
            site.observations = words(rng, 60);
            // Rounded to five decimals (about a metre), as positions are written by hand.
            const auto rounded = [](double degrees) { return std::round(degrees * 1e5) / 1e5; };
            site.position = SitePosition { rounded(latitude + 3 * offset(places)), rounded(longitude + 4 * offset(places)) };
            out.sites.push_back(std::move(site));
            for (int m = 0; m < size.commentsPerSite; ++m) {
                CommentRecord comment;
                comment.index = static_cast<std::int64_t>(out.comments.size() + 1);
                comment.site = siteIndex;
                comment.author = "Observer " + std::to_string(m % 97);
                comment.comment = std::string(kSpecies[species(rng)]) + " " + words(rng, 90);
                comment.date = date();
                out.comments.push_back(std::move(comment));
            }
        }
    }
    out.storeItems = SampleData::content().storeItems;
    return out;
}

} // namespace tarvelo::server

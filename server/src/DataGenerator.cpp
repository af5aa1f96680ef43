#include "DataGenerator.h"

#include "BirdingStore.h"
#include "SampleData.h"
#include "SqliteDatabase.h"

#include <array>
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

bool DataGenerator::generate(SqliteDatabase &db, const GeneratedSize &size)
{
    if (!BirdingStore(db).hasNoContent())
        return false;
    std::mt19937 rng(20261222);
    std::uniform_int_distribution<std::size_t> species(0, kSpecies.size() - 1);
    std::uniform_int_distribution<std::size_t> place(0, kPlaces.size() - 1);
    std::uniform_int_distribution<int> day(1, 28);
    static constexpr std::array kMonths = { "January", "February", "March", "April", "May", "June",
                                            "July", "August", "September", "October", "November", "December" };
    std::uniform_int_distribution<std::size_t> month(0, kMonths.size() - 1);
    const auto date = [&] { return std::to_string(day(rng)) + " " + kMonths[month(rng)] + " 2026"; };

    {
        SqliteTransaction transaction(db);
        auto country = db.prepare("INSERT INTO countries (id, name, map_url) VALUES (?1, ?2, ?3)");
        auto site = db.prepare(
            "INSERT INTO sites (country_id, site, location, description, date, observations)"
            " VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        auto comment = db.prepare("INSERT INTO comments (site_id, author, comment, date) VALUES (?1, ?2, ?3, ?4)");
        for (int c = 1; c <= size.countries; ++c) {
            country.reset();
            country.bind(1, std::int64_t(c)).bind(2, "Country " + std::to_string(c))
                .bind(3, "country-" + std::to_string(c) + ".png").run();
            for (int s = 1; s <= size.sitesPerCountry; ++s) {
                site.reset();
                site.bind(1, std::int64_t(c))
                    .bind(2, std::string(kPlaces[place(rng)]) + " " + std::to_string(s))
                    .bind(3, words(rng, 80))
                    .bind(4, words(rng, 320))
                    .bind(5, date())
                    .bind(6, words(rng, 60))
                    .run();
                const std::int64_t siteIndex = db.lastInsertRowId();
                for (int m = 0; m < size.commentsPerSite; ++m) {
                    comment.reset();
                    comment.bind(1, siteIndex)
                        .bind(2, "Observer " + std::to_string(m % 97))
                        .bind(3, std::string(kSpecies[species(rng)]) + " " + words(rng, 90))
                        .bind(4, date())
                        .run();
                }
            }
        }
        transaction.commit();
    }
    SampleData::loadStoreItems(db);
    return true;
}

} // namespace tarvelo::server

/*
 * Turns the JSON built into the program into the flat lists of a BirdingContent and offers them to
 * a store. The JSON nests comments in sites and sites in countries; the lists keep those links as
 * index numbers instead. Data of the wrong shape ends the load with an exception, while absent
 * texts and positions are let through.
 */
#include "SampleData.h"

#include <simdjson.h>

#include <optional>
#include <stdexcept>
#include <string>

extern const unsigned char tarveloSampleData[];
extern const std::size_t tarveloSampleDataSize;

namespace tarvelo::server {

namespace {

// A missing key or null stays absent; the sample data has deliberately incomplete records.
std::optional<std::string> optionalText(simdjson::dom::object object, const char *key)
{
    auto field = object[key];
    if (field.error() || field.is_null())
        return std::nullopt;
    std::string_view text;
    if (field.get(text))
        throw std::runtime_error(std::string("built-in sample data: ") + key + " is not a text");
    return std::string(text);
}

// Both numbers or neither, and a position on the globe; anything else stops the load.
std::optional<SitePosition> position(simdjson::dom::object site, std::int64_t siteIndex)
{
    const auto number = [&](const char *key) -> std::optional<double> {
        auto field = site[key];
        if (field.error() || field.is_null())
            return std::nullopt;
        double value = 0;
        // simdjson converts whole numbers here too, so a latitude written as 52 is read as 52.0.
        if (field.get(value))
            throw std::runtime_error("built-in sample data: site " + std::to_string(siteIndex) + ": " + key
                                     + " is not a number");
        return value;
    };
    const std::optional<double> latitude = number("latitude");
    const std::optional<double> longitude = number("longitude");
    if (!latitude && !longitude)
        return std::nullopt;
    if (!latitude || !longitude)
        throw std::runtime_error("built-in sample data: site " + std::to_string(siteIndex)
                                 + " has a latitude or a longitude without the other");
    if (const char *problem = SitePosition::problem(*latitude, *longitude))
        throw std::runtime_error("built-in sample data: site " + std::to_string(siteIndex) + " has " + problem);
    return SitePosition { *latitude, *longitude };
}

} // namespace

BirdingContent SampleData::content()
{
    // The parsed elements and their text views point into the parser's memory, so it must outlive
    // the loops; optionalText copies each text, which lets the result outlive it.
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (const auto error = parser.parse(reinterpret_cast<const char *>(tarveloSampleData), tarveloSampleDataSize).get(root))
        throw std::runtime_error(std::string("built-in sample data: ") + simdjson::error_message(error));

    BirdingContent out;
    // The arrays are required, unlike the texts: a country without "sites" or a site without
    // "comments" makes simdjson throw.
    for (simdjson::dom::object c : root["countries"].get_array()) {
        const std::int64_t countryIndex = c["index"].get_int64();
        out.countries.push_back({ countryIndex, optionalText(c, "country"), optionalText(c, "mapURL") });
        for (simdjson::dom::object s : c["sites"].get_array()) {
            // Sites are numbered from 1 across all countries, not within each: after a first
            // country with 3 sites, the next country's first site is 4. The number is taken before
            // the push, and the site's comments refer to it.
            const auto siteIndex = static_cast<std::int64_t>(out.sites.size() + 1);
            out.sites.push_back({ siteIndex, countryIndex, optionalText(s, "site"), optionalText(s, "location"),
                                  optionalText(s, "description"), optionalText(s, "mapURL"), optionalText(s, "date"),
                                  optionalText(s, "observations"), position(s, siteIndex) });
            for (simdjson::dom::object m : s["comments"].get_array()) {
                out.comments.push_back({ static_cast<std::int64_t>(out.comments.size() + 1), siteIndex,
                                         optionalText(m, "author"), optionalText(m, "comment"), optionalText(m, "date") });
            }
        }
    }
    for (simdjson::dom::object item : root["storeItems"].get_array()) {
        // Store items have no absent state here: a missing or null field becomes an empty text.
        const auto text = [&](const char *field) { return optionalText(item, field).value_or(std::string()); };
        out.storeItems.push_back({ text("title"), text("description"), text("link"), text("image1"), text("image2"),
                                   text("dvd"), text("book"), text("pack"),
                                   static_cast<std::int64_t>(out.storeItems.size() + 1) });
    }
    return out;
}

bool SampleData::loadIntoEmpty(BirdingStore &store)
{
    // The content is built completely before the store is called, so bad data throws with nothing
    // written. It is also parsed when the store then turns out not to be empty.
    return store.fillIfEmpty(content(), BirdingStore::EmptyRule::NoContent);
}

} // namespace tarvelo::server

#include "SampleData.h"

#include "BirdingStore.h"
#include "SqliteDatabase.h"

#include <simdjson.h>

#include <optional>
#include <stdexcept>
#include <string>

extern const unsigned char tarveloSampleData[];
extern const std::size_t tarveloSampleDataSize;

namespace tarvelo::server {

namespace {

simdjson::dom::element parsedSampleData(simdjson::dom::parser &parser)
{
    auto result = parser.parse(reinterpret_cast<const char *>(tarveloSampleData), tarveloSampleDataSize);
    if (result.error())
        throw std::runtime_error(std::string("built-in sample data: ") + simdjson::error_message(result.error()));
    return result.value();
}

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

void insertStoreItems(SqliteDatabase &db, simdjson::dom::element root)
{
    auto insert = db.prepare(
        "INSERT INTO store_items (title, description, link, image1, image2, dvd, book, pack)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    static constexpr const char *kFields[] = { "title", "description", "link", "image1",
                                               "image2", "dvd", "book", "pack" };
    for (simdjson::dom::object item : root["storeItems"].get_array()) {
        insert.reset();
        int position = 1;
        for (const char *field : kFields)
            insert.bind(position++, optionalText(item, field).value_or(std::string()));
        insert.run();
    }
}

} // namespace

bool SampleData::loadIntoEmpty(SqliteDatabase &db)
{
    simdjson::dom::parser parser;
    const auto root = parsedSampleData(parser);

    SqliteTransaction transaction(db);
    // Checked inside the write transaction, so a client adding a site at the same
    // moment cannot be mixed into the sample data.
    if (!BirdingStore(db).hasNoContent())
        return false;

    auto country = db.prepare("INSERT INTO countries (id, name, map_url) VALUES (?1, ?2, ?3)");
    auto site = db.prepare(
        "INSERT INTO sites (country_id, site, location, description, map_url, date, observations)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    auto comment = db.prepare("INSERT INTO comments (site_id, author, comment, date) VALUES (?1, ?2, ?3, ?4)");

    for (simdjson::dom::object c : root["countries"].get_array()) {
        const std::int64_t countryIndex = c["index"].get_int64();
        country.reset();
        country.bind(1, countryIndex).bind(2, optionalText(c, "country")).bind(3, optionalText(c, "mapURL")).run();
        for (simdjson::dom::object s : c["sites"].get_array()) {
            site.reset();
            site.bind(1, countryIndex)
                .bind(2, optionalText(s, "site"))
                .bind(3, optionalText(s, "location"))
                .bind(4, optionalText(s, "description"))
                .bind(5, optionalText(s, "mapURL"))
                .bind(6, optionalText(s, "date"))
                .bind(7, optionalText(s, "observations"))
                .run();
            const std::int64_t siteIndex = db.lastInsertRowId();
            for (simdjson::dom::object m : s["comments"].get_array()) {
                comment.reset();
                comment.bind(1, siteIndex)
                    .bind(2, optionalText(m, "author"))
                    .bind(3, optionalText(m, "comment"))
                    .bind(4, optionalText(m, "date"))
                    .run();
            }
        }
    }
    insertStoreItems(db, root);
    transaction.commit();
    return true;
}

void SampleData::loadStoreItems(SqliteDatabase &db)
{
    simdjson::dom::parser parser;
    const auto root = parsedSampleData(parser);
    SqliteTransaction transaction(db);
    insertStoreItems(db, root);
    transaction.commit();
}

} // namespace tarvelo::server

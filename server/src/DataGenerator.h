#pragma once

namespace tarvelo::server {

class SqliteDatabase;

// Sizes of a generated data set: countries, sites per country, comments per site.
struct GeneratedSize
{
    int countries = 10;
    int sitesPerCountry = 100;
    int commentsPerSite = 100;
};

// Fills an empty database with a large made-up tree of realistic text lengths, for
// measuring the server; the sample store items are added too.
class DataGenerator
{
public:
    // Returns false (and writes nothing) when the database already holds content.
    [[nodiscard]] static bool generate(SqliteDatabase &db, const GeneratedSize &size);
};

} // namespace tarvelo::server

#pragma once

namespace tarvelo::server {

class SqliteDatabase;

// The sample birding data built into the server: seven countries with real sites,
// sighting comments and store items.
class SampleData
{
public:
    // Fills the database when it holds no content yet (accounts do not count) and
    // returns true; leaves a database with any content untouched and returns false.
    // All or nothing: one transaction.
    [[nodiscard]] static bool loadIntoEmpty(SqliteDatabase &db);
    // Adds only the store items; used by the benchmark data generator.
    static void loadStoreItems(SqliteDatabase &db);
};

} // namespace tarvelo::server

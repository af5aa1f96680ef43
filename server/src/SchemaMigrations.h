#pragma once

namespace tarvelo::server {

class SqliteDatabase;

// Brings a database file up to the schema this build expects, one version at a time.
class SchemaMigrations
{
public:
    // Applies every missing migration, each in its own transaction together with its
    // user_version bump, so a crash leaves the file at a whole version.
    // Throws SqliteError for a file written by a newer build.
    static void apply(SqliteDatabase &db);
    [[nodiscard]] static int latestVersion();
};

} // namespace tarvelo::server

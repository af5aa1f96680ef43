#pragma once

namespace tarvelo::server {

class PgConnection;
class SqliteDatabase;

// Brings a database up to the schema this build expects, one version at a time. Both
// backends share the version numbers and the tables; only the SQL dialect differs.
class SchemaMigrations
{
public:
    // Applies every missing migration, each in its own transaction together with its
    // version bump, so a crash leaves the database at a whole version. Throws for a
    // database written by a newer build.
    static void apply(SqliteDatabase &db);
    static void apply(PgConnection &db);
    [[nodiscard]] static int latestVersion();
};

} // namespace tarvelo::server

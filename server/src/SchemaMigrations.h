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
    // Throws unless the database holds the server's tables at a version this build reads
    // (every version up to the latest: reading needs no table added after the first).
    // Writes nothing.
    static void checkReadable(SqliteDatabase &db);
    static void checkReadable(PgConnection &db);
    [[nodiscard]] static int latestVersion();
};

} // namespace tarvelo::server

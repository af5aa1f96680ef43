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
    // (every version up to the latest: the tree needs no table added after the first), and
    // returns that version. Writes nothing.
    static int checkReadable(SqliteDatabase &db);
    static int checkReadable(PgConnection &db);
    // The first version whose sites and comments keep the client's id.
    static constexpr int kClientIdsVersion = 4;
    // The first version whose sites have a position.
    static constexpr int kPositionsVersion = 5;
    [[nodiscard]] static int latestVersion();
};

} // namespace tarvelo::server

#include "SchemaMigrations.h"

#include "SqliteDatabase.h"

#include <array>
#include <string>

namespace tarvelo::server {

namespace {

// Index i holds the step from version i to version i + 1. Append only; never edit a
// step that has shipped, because existing files have already run it.
constexpr std::array kMigrations = {
    // 1: accounts, the birding tree and the store.
    R"sql(
CREATE TABLE accounts (
    user_id      TEXT PRIMARY KEY NOT NULL,
    -- SHA-256 of the session id: the secret itself is never stored.
    session_hash BLOB NOT NULL,
    created_at   TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE TABLE countries (
    id      INTEGER PRIMARY KEY,
    name    TEXT,
    map_url TEXT
);
CREATE TABLE sites (
    id           INTEGER PRIMARY KEY AUTOINCREMENT,
    country_id   INTEGER NOT NULL REFERENCES countries(id),
    site         TEXT,
    location     TEXT,
    description  TEXT,
    map_url      TEXT,
    date         TEXT,
    observations TEXT
);
CREATE INDEX sites_by_country ON sites(country_id, id);
CREATE TABLE comments (
    id      INTEGER PRIMARY KEY AUTOINCREMENT,
    site_id INTEGER NOT NULL REFERENCES sites(id),
    author  TEXT,
    comment TEXT,
    date    TEXT
);
CREATE INDEX comments_by_site ON comments(site_id, id);
CREATE TABLE store_items (
    id          INTEGER PRIMARY KEY,
    title       TEXT NOT NULL DEFAULT '',
    description TEXT NOT NULL DEFAULT '',
    link        TEXT NOT NULL DEFAULT '',
    image1      TEXT NOT NULL DEFAULT '',
    image2      TEXT NOT NULL DEFAULT '',
    dvd         TEXT NOT NULL DEFAULT 'false',
    book        TEXT NOT NULL DEFAULT 'false',
    pack        TEXT NOT NULL DEFAULT 'false'
);
)sql",
};

} // namespace

int SchemaMigrations::latestVersion()
{
    return static_cast<int>(kMigrations.size());
}

void SchemaMigrations::apply(SqliteDatabase &db)
{
    for (;;) {
        // The version is read inside the write transaction, so two processes that
        // start on the same new file do not both run the same step.
        SqliteTransaction transaction(db);
        const int version = db.userVersion();
        if (version > latestVersion())
            throw SqliteError("the database has schema version " + std::to_string(version)
                              + ", newer than this server knows (" + std::to_string(latestVersion()) + ")");
        if (version == latestVersion())
            return;
        db.exec(kMigrations[static_cast<std::size_t>(version)]);
        db.setUserVersion(version + 1);
        transaction.commit();
    }
}

} // namespace tarvelo::server

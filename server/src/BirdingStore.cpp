#include "BirdingStore.h"

#include "SessionToken.h"
#include "SqliteDatabase.h"

namespace tarvelo::server {

BirdingStore::BirdingStore(SqliteDatabase &db)
    : m_db(db)
{
}

bool BirdingStore::addAccount(std::string_view userId, std::string_view sessionDigest)
{
    SqliteTransaction transaction(m_db);
    auto existing = m_db.prepare("SELECT 1 FROM accounts WHERE user_id = ?1");
    existing.bind(1, userId);
    if (existing.step())
        return false;
    auto insert = m_db.prepare("INSERT INTO accounts (user_id, session_hash) VALUES (?1, ?2)");
    insert.bind(1, userId).bindBlob(2, sessionDigest).run();
    transaction.commit();
    return true;
}

bool BirdingStore::sessionIsValid(std::string_view userId, std::string_view sessionId)
{
    // Digest first, whether or not the account exists, so an unknown user id costs
    // the same time as a wrong session id.
    const std::string offered = SessionToken::digest(sessionId);
    auto stmt = m_db.prepare("SELECT session_hash FROM accounts WHERE user_id = ?1");
    stmt.bind(1, userId);
    if (!stmt.step())
        return false;
    return SessionToken::digestsEqual(stmt.blob(0), offered);
}

std::int64_t BirdingStore::accountCount()
{
    auto stmt = m_db.prepare("SELECT count(*) FROM accounts");
    return stmt.step() ? stmt.integer(0) : 0;
}

bool BirdingStore::hasNoContent()
{
    auto stmt = m_db.prepare(
        "SELECT NOT EXISTS (SELECT 1 FROM countries) AND NOT EXISTS (SELECT 1 FROM sites)"
        " AND NOT EXISTS (SELECT 1 FROM comments) AND NOT EXISTS (SELECT 1 FROM store_items)");
    return stmt.step() && stmt.integer(0) != 0;
}

CreateResult BirdingStore::createSite(const NewSite &site)
{
    SqliteTransaction transaction(m_db);
    auto country = m_db.prepare("SELECT 1 FROM countries WHERE id = ?1");
    country.bind(1, site.country);
    if (!country.step())
        return { CreateOutcome::UnknownCountry, 0 };

    auto insert = m_db.prepare(
        "INSERT INTO sites (country_id, site, location, description, date, observations)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    insert.bind(1, site.country)
        .bind(2, site.site)
        .bind(3, site.location)
        .bind(4, site.description)
        .bind(5, site.date)
        .bind(6, site.observations)
        .run();
    const std::int64_t siteIndex = m_db.lastInsertRowId();

    // The form's observations are the site's first sighting: they also become its first
    // comment, under the form's author and date, so the Latest information list of a
    // new site is not empty. Without observations the author has nothing to sign.
    if (site.observations && !site.observations->empty())
        insertComment({ siteIndex, site.date, site.observations, site.author });
    transaction.commit();
    return { CreateOutcome::Created, siteIndex };
}

CreateResult BirdingStore::createComment(const NewComment &comment)
{
    SqliteTransaction transaction(m_db);
    auto site = m_db.prepare("SELECT 1 FROM sites WHERE id = ?1");
    site.bind(1, comment.site);
    if (!site.step())
        return { CreateOutcome::UnknownSite, 0 };

    const std::int64_t index = insertComment(comment);
    transaction.commit();
    return { CreateOutcome::Created, index };
}

std::int64_t BirdingStore::insertComment(const NewComment &comment)
{
    auto insert = m_db.prepare("INSERT INTO comments (site_id, author, comment, date) VALUES (?1, ?2, ?3, ?4)");
    insert.bind(1, comment.site).bind(2, comment.author).bind(3, comment.comment).bind(4, comment.date).run();
    return m_db.lastInsertRowId();
}

std::vector<StoreItem> BirdingStore::storeItems()
{
    auto stmt = m_db.prepare(
        "SELECT title, description, link, image1, image2, dvd, book, pack FROM store_items ORDER BY id");
    std::vector<StoreItem> items;
    while (stmt.step()) {
        items.push_back({ std::string(stmt.text(0)), std::string(stmt.text(1)), std::string(stmt.text(2)),
                          std::string(stmt.text(3)), std::string(stmt.text(4)), std::string(stmt.text(5)),
                          std::string(stmt.text(6)), std::string(stmt.text(7)) });
    }
    return items;
}

} // namespace tarvelo::server

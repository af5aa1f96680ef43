#pragma once

#include "BirdingStore.h"
#include "ConnectionPool.h"
#include "SqliteDatabase.h"

namespace tarvelo::server {

// The store on one SQLite file (WAL mode, so readers never wait for the writer).
class SqliteBirdingStore : public BirdingStore
{
public:
    // Opens (and, read-write, creates) the file and brings its schema up to date.
    SqliteBirdingStore(std::string path, std::size_t connections, StoreAccess access = StoreAccess::ReadWrite);

    [[nodiscard]] bool addAccount(std::string_view userId, std::string_view sessionDigest) override;
    [[nodiscard]] std::int64_t accountCount() override;
    [[nodiscard]] CreateResult createSite(const NewSite &site) override;
    [[nodiscard]] CreateResult createComment(const NewComment &comment) override;
    [[nodiscard]] std::vector<StoreItem> storeItems() override;
    [[nodiscard]] BirdingContent content(Parts parts) override;
    [[nodiscard]] NumberedTree numberedTree() override;
    [[nodiscard]] TreeChanges changesAfter(std::uint64_t after) override;
    [[nodiscard]] bool fillIfEmpty(const BirdingContent &content, EmptyRule rule) override;
    [[nodiscard]] std::uint64_t changeStamp() override;

protected:
    [[nodiscard]] std::optional<std::string> sessionDigest(std::string_view userId) override;

private:
    ConnectionPool<SqliteDatabase> m_pool;
    bool m_hasClientIds = true; // false for an older schema opened read-only
    bool m_hasPositions = true; // the same
};

} // namespace tarvelo::server

#pragma once

#include "BirdingStore.h"
#include "ConnectionPool.h"
#include "PgConnection.h"

#include <functional>

namespace tarvelo::server {

// The store on a PostgreSQL database, shared by any number of server processes.
class PostgresBirdingStore : public BirdingStore
{
public:
    // Connects once (throws StoreUnavailable when the database cannot be reached) and
    // brings the schema up to date.
    PostgresBirdingStore(std::string uri, std::size_t connections, StoreAccess access = StoreAccess::ReadWrite);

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
    [[nodiscard]] DigestAndStamp sessionDigestAndChangeStamp(std::string_view userId) override;

protected:
    [[nodiscard]] std::optional<std::string> sessionDigest(std::string_view userId) override;

private:
    // Runs `work` on a pooled connection. A connection that turns out broken is thrown
    // away with every idle one; when it was an old one and nothing was committed, the
    // work runs once more on a fresh connection (the database restarted meanwhile).
    template<typename Work>
    auto withConnection(Work &&work);
    // The connection broke during a create's COMMIT: the record is there under its client
    // id (`lookup` finds it) or it is not, and then the create may be sent again.
    CreateResult afterLostCommit(const char *lookup, const std::string &clientId);

    ConnectionPool<PgConnection> m_pool;
    bool m_hasClientIds = true; // false for an older schema opened read-only
    bool m_hasPositions = true; // the same
};

} // namespace tarvelo::server

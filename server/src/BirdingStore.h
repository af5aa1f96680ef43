#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::server {

class SqliteDatabase;

// A site as a client submits it; absent fields stay NULL in the database.
struct NewSite
{
    std::int64_t country = 0;
    std::optional<std::string> site;
    std::optional<std::string> date;
    std::optional<std::string> observations;
    std::optional<std::string> description;
    std::optional<std::string> location;
    std::optional<std::string> author;
};

// A sighting comment as a client submits it.
struct NewComment
{
    std::int64_t site = 0;
    std::optional<std::string> date;
    std::optional<std::string> comment;
    std::optional<std::string> author;
};

// One entry of the store list: eight texts.
struct StoreItem
{
    std::string title;
    std::string description;
    std::string link;
    std::string image1;
    std::string image2;
    std::string dvd;
    std::string book;
    std::string pack;
};

// How a create request ended.
enum class CreateOutcome { Created, UnknownCountry, UnknownSite };

struct CreateResult
{
    CreateOutcome outcome = CreateOutcome::Created;
    std::int64_t index = 0; // the new record's number when created
};

// The server's data: accounts, the country tree and the store, on one connection.
class BirdingStore
{
public:
    explicit BirdingStore(SqliteDatabase &db);

    // False when the user id already has an account.
    [[nodiscard]] bool addAccount(std::string_view userId, std::string_view sessionDigest);
    // True when the pair names an account. The session id is compared by digest, in
    // constant time.
    [[nodiscard]] bool sessionIsValid(std::string_view userId, std::string_view sessionId);
    [[nodiscard]] std::int64_t accountCount();

    // True when there are no countries, sites, comments or store items (accounts do not count).
    [[nodiscard]] bool hasNoContent();

    // Each create runs in one transaction: a refusal writes nothing.
    [[nodiscard]] CreateResult createSite(const NewSite &site);
    [[nodiscard]] CreateResult createComment(const NewComment &comment);
    [[nodiscard]] std::vector<StoreItem> storeItems();

    [[nodiscard]] SqliteDatabase &database() { return m_db; }

private:
    // Inside the caller's transaction; the new comment's number.
    std::int64_t insertComment(const NewComment &comment);

    SqliteDatabase &m_db;
};

} // namespace tarvelo::server

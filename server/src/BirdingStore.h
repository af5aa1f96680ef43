#pragma once

#include "SitePosition.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarvelo::server {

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
    // The client's own id for this create (a UUID, lower case), when it sent one.
    std::optional<std::string> clientId = std::nullopt;
    std::optional<SitePosition> position = std::nullopt;
};

// A sighting comment as a client submits it.
struct NewComment
{
    std::int64_t site = 0;
    std::optional<std::string> date;
    std::optional<std::string> comment;
    std::optional<std::string> author;
    std::optional<std::string> clientId = std::nullopt;
};

// One entry of the store list: eight texts, listed by number.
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
    std::int64_t index = 0;
};

// Stored rows, as the country tree and a copy between databases need them.
struct AccountRecord
{
    std::string userId;
    std::string sessionDigest;
    std::string createdAt;
};

struct CountryRecord
{
    std::int64_t index = 0;
    std::optional<std::string> name;
    std::optional<std::string> mapUrl;
};

struct SiteRecord
{
    std::int64_t index = 0;
    std::int64_t country = 0;
    std::optional<std::string> site;
    std::optional<std::string> location;
    std::optional<std::string> description;
    std::optional<std::string> mapUrl;
    std::optional<std::string> date;
    std::optional<std::string> observations;
    std::optional<SitePosition> position = std::nullopt;
};

struct CommentRecord
{
    std::int64_t index = 0;
    std::int64_t site = 0;
    std::optional<std::string> author;
    std::optional<std::string> comment;
    std::optional<std::string> date;
};

// The id a client gave a site or comment it created.
struct ClientIdRecord
{
    enum class Kind { Site, Comment };
    Kind kind = Kind::Site;
    std::int64_t index = 0;
    std::string clientId;
};

// Everything a database holds, read from one snapshot. Countries come by number, sites
// by country then number, comments by site then newest first (the answers of /countries
// list countries and sites by name: TreeOrder).
struct BirdingContent
{
    std::vector<AccountRecord> accounts;
    std::vector<CountryRecord> countries;
    std::vector<SiteRecord> sites;
    std::vector<CommentRecord> comments;
    std::vector<StoreItem> storeItems;
    std::vector<ClientIdRecord> clientIds; // by kind, then number
};

// How a create request ended.
enum class CreateOutcome { Created, UnknownCountry, UnknownSite };

struct CreateResult
{
    CreateOutcome outcome = CreateOutcome::Created;
    std::int64_t index = 0; // the new record's number when created
    // Its row in the change log when created; 0 when not known (found by its client id).
    std::uint64_t changeNumber = 0;
    // Created earlier, by a create with the same client id: nothing was written now.
    bool repeat = false;
};

// The tree with the change log's newest number, read from one snapshot: the tree holds
// every change up to that number and none after it.
struct NumberedTree
{
    BirdingContent content;
    std::uint64_t changeNumber = 0;
};

// What the change log holds after a number, with the sites it names as they are now, read
// from one snapshot.
struct TreeChanges
{
    std::uint64_t newest = 0; // the log's newest number in that snapshot
    // False when the log cannot tell what changed: it went back (emptied, another
    // database), rows are missing, a row names no site (a data load), or there is so much
    // that reading the whole tree is the better way. Nothing else is filled in then.
    bool complete = true;
    std::vector<std::int64_t> namedSites; // each site the rows name, once, by number
    std::vector<SiteRecord> sites;        // those of them that exist, by number
    std::vector<CommentRecord> comments;  // all their comments, by site then newest first
};

// The server's data: accounts, the country tree and the store. One object serves every
// request thread; each call takes a connection of its own. SQLite and PostgreSQL
// implement it with the same schema and the same answers.
//
// Calls throw StoreUnavailable while the database cannot be reached, and the backend's
// own error for anything else.
class BirdingStore
{
public:
    // What fillIfEmpty asks of the target.
    enum class EmptyRule {
        NoContent, // no country, site, comment or store item; accounts do not count
        NothingAtAll, // not even an account
    };
    // Which parts content() reads.
    enum class Parts { Tree, Everything };

    virtual ~BirdingStore() = default;

    // False when the user id already has an account.
    [[nodiscard]] virtual bool addAccount(std::string_view userId, std::string_view sessionDigest) = 0;
    // True when the pair names an account. The session id is compared by digest, in
    // constant time.
    [[nodiscard]] bool sessionIsValid(std::string_view userId, std::string_view sessionId);
    // sessionIsValid() and changeStamp() in one read where the backend allows it (one
    // round trip to PostgreSQL instead of two, for every /countries request). The stamp
    // is read no earlier than the call.
    struct SessionAndStamp
    {
        bool sessionValid = false;
        std::uint64_t stamp = 0;
    };
    [[nodiscard]] SessionAndStamp sessionAndChangeStamp(std::string_view userId, std::string_view sessionId);
    [[nodiscard]] virtual std::int64_t accountCount() = 0;

    // Each create runs in one transaction: a refusal writes nothing. A create with a client
    // id that a record of its kind already holds writes nothing either and answers with that
    // record's number (repeat set), whatever else it carries; of creates racing with one id,
    // in any processes, one writes. When the connection breaks during the commit, a create
    // with a client id asks the database on a fresh connection whether its record is there:
    // then it answers with it, otherwise it throws StoreUnavailable. Without an id it throws
    // StoreUnavailable either way, though the record may have been written.
    [[nodiscard]] virtual CreateResult createSite(const NewSite &site) = 0;
    [[nodiscard]] virtual CreateResult createComment(const NewComment &comment) = 0;
    [[nodiscard]] virtual std::vector<StoreItem> storeItems() = 0;

    // Tree: countries, sites and comments; Everything adds accounts, store items and the
    // client ids (none from a database whose schema predates them).
    [[nodiscard]] virtual BirdingContent content(Parts parts) = 0;
    // The tree and the change log's newest number, together.
    [[nodiscard]] virtual NumberedTree numberedTree() = 0;
    // The rows of the change log after `after` and the sites they name.
    [[nodiscard]] virtual TreeChanges changesAfter(std::uint64_t after) = 0;
    // Writes the content, numbers kept, when the database meets the rule, and returns
    // true; otherwise writes nothing and returns false. All or nothing: one transaction.
    // Throws, writing nothing, when a site's position is not one (SitePosition::problem).
    [[nodiscard]] virtual bool fillIfEmpty(const BirdingContent &content, EmptyRule rule) = 0;

    // The change log's newest number: it grows with every change committed, by this
    // process or any other on the same database, and equal numbers mean the same tree.
    [[nodiscard]] virtual std::uint64_t changeStamp() = 0;

    // Above this many rows after a held number, reading the whole tree again is cheaper.
    static constexpr std::uint64_t kMaxChangeRows = 50000;

protected:
    // The form's observations are the site's first sighting: when not empty they also
    // become its first comment, under the form's author and date, so the Latest
    // information list of a new site is not empty. Without observations the author has
    // nothing to sign. Empty when the site gets no comment.
    [[nodiscard]] static std::optional<NewComment> firstComment(const NewSite &site, std::int64_t siteIndex);

    // Throws std::invalid_argument naming the first site whose position is not one.
    static void checkPositions(const BirdingContent &content);

    // The client ids of content being copied, by record number.
    class ClientIdIndex
    {
    public:
        explicit ClientIdIndex(const std::vector<ClientIdRecord> &ids);
        [[nodiscard]] std::optional<std::string> site(std::int64_t index) const;
        [[nodiscard]] std::optional<std::string> comment(std::int64_t index) const;

    private:
        std::unordered_map<std::int64_t, std::string> m_sites;
        std::unordered_map<std::int64_t, std::string> m_comments;
    };

    // The stored digest of the user's session id, if the user has an account.
    [[nodiscard]] virtual std::optional<std::string> sessionDigest(std::string_view userId) = 0;
    // The same and changeStamp(); by default two reads.
    struct DigestAndStamp
    {
        std::optional<std::string> digest;
        std::uint64_t stamp = 0;
    };
    [[nodiscard]] virtual DigestAndStamp sessionDigestAndChangeStamp(std::string_view userId);

    // One row of the change log as read.
    struct ChangeRow
    {
        std::uint64_t number = 0;
        std::optional<std::int64_t> site; // none: anything may have changed
    };
    // Fills newest, complete and namedSites from the rows after `after` (by number, at most
    // kMaxChangeRows + 1 of them). The log numbers its rows without gaps, so a missing row
    // means rows were deleted.
    static void takeChangeRows(TreeChanges &out, std::uint64_t after, const std::vector<ChangeRow> &rows);
};

// How a store opens its database.
enum class StoreAccess {
    // Creates a missing SQLite file and brings the schema up to date.
    ReadWrite,
    // Writes nothing: no file created, no schema step run, writes refused. Any schema
    // version this build can read is accepted; a database without the server's tables,
    // or of a newer version, is refused.
    ReadOnly,
};

// Opens the database named on the command line: a libpq URI (postgresql://...) or a
// SQLite file. `connections` bounds the pool (the server's worker threads).
[[nodiscard]] std::unique_ptr<BirdingStore> openBirdingStore(const std::string &database, std::size_t connections,
                                                             StoreAccess access = StoreAccess::ReadWrite);
// True for a PostgreSQL connection URI.
[[nodiscard]] bool namesPostgresDatabase(std::string_view database);


} // namespace tarvelo::server

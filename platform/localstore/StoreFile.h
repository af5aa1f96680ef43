#pragma once

#include "localstore/TreePieces.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace platform {

// One store's SQLite file: schema set-up and migration, reading every entry, writing changed
// entries in one transaction, and the rows of a tree kept in pieces. A file that is not a
// readable store of ours is moved aside (never overwritten) and replaced by an empty one.
class StoreFile
{
public:
    // The schema version this code writes; PRAGMA user_version holds it.
    static constexpr int SchemaVersion = 3;

    struct Change {
        std::string entry;
        const std::string *bytes; // null removes the entry
    };

    explicit StoreFile(QString path);
    ~StoreFile();
    StoreFile(const StoreFile &) = delete;
    StoreFile &operator=(const StoreFile &) = delete;

    // Opens (creating or migrating) the file and reads every entry into `entries`. A file that
    // cannot be read as a store is moved aside and the store starts empty; one that can be
    // read but not written here (a read-only folder) is opened for reading only; other
    // failures (no access, locked) leave the file alone. Opening folds a write-ahead log left
    // by an interrupted run into the file. Problems go to standard error, one line each.
    // False when no usable file is open; `entries` is then empty.
    bool open(std::map<std::string, std::string> &entries);
    [[nodiscard]] bool isOpen() const { return m_db != nullptr; }
    // Opened for reading only: every write fails and the data stays as the device has it.
    [[nodiscard]] bool isReadOnly() const { return m_readOnly; }
    [[nodiscard]] const QString &path() const { return m_path; }

    // What a write does to the site pieces besides the entries: pieces held in memory until
    // now go in with their ids, and every piece not in `keep` goes, except those added after
    // the list was made (positive ids above `bound`).
    struct PieceCleanup {
        const std::vector<std::int64_t> *keep = nullptr; // sorted
        std::int64_t bound = 0;
        std::vector<const SitePiece *> insert;
    };

    // All changes in one transaction: after a crash the file holds all of them or none.
    bool write(const std::vector<Change> &changes, const PieceCleanup *pieces = nullptr);

    // Whether the file has the table of site pieces (a file of schema 1 opened for reading
    // only has none).
    [[nodiscard]] bool holdsPieces() const { return m_holdsPieces; }
    // The highest piece id the file held when it was opened.
    [[nodiscard]] std::int64_t maxPieceIdAtOpen() const { return m_maxPieceIdAtOpen; }
    // The lowest piece id the file holds or has held since it was opened (0 when none is below 1).
    [[nodiscard]] std::int64_t minPieceId() const { return m_minPieceId; }
    // Adds pieces in one transaction and returns their new ids, in order; nothing on failure.
    std::optional<std::vector<std::int64_t>> addPieces(const std::vector<SitePiece> &pieces);
    // Pieces by id, in the order asked, without comments and findings; nothing when one is
    // missing or the read failed. Texts have SpareBytes of zeroed room behind them.
    [[nodiscard]] std::optional<std::vector<SitePiece>> readPieceHeads(const std::vector<std::int64_t> &ids);
    enum class PieceText { Comments, Findings };
    [[nodiscard]] std::optional<std::vector<std::string>> readPieceTexts(const std::vector<std::int64_t> &ids,
                                                                         PieceText which);

    // The entries open() found but did not read, being large; readEntry() reads one.
    [[nodiscard]] const std::vector<std::string> &deferredEntries() const { return m_deferred; }
    // One entry's bytes as the file holds them now, with SpareBytes of zeroed room allocated
    // behind them; nothing when the entry is not there or the read failed.
    [[nodiscard]] std::optional<std::string> readEntry(const std::string &entry);
    static constexpr std::size_t SpareBytes = 64;

    // How long an open or a write waits for another process that holds the file's lock.
    static void setLockTimeout(int milliseconds);

    // Entries above this size are written in place in pieces rather than bound whole.
    static constexpr std::size_t IncrementalWriteBytes = 1 << 20;

private:
    enum class Outcome { Ok, Unreadable, Failed };
    int fillInPlace(const char *table, const char *column, long long rowid, const std::string &bytes);
    int insertPieces(const std::vector<const SitePiece *> &pieces, bool withIds, std::vector<std::int64_t> *ids);
    int keepOnly(const PieceCleanup &pieces);
    void readPieceBounds();
    Outcome openAndRead(std::map<std::string, std::string> &entries, QString &reason);
    Outcome openReadOnly(std::map<std::string, std::string> &entries, QString &reason);
    Outcome prepareSchema(QString &reason);
    Outcome readEntries(std::map<std::string, std::string> &entries, QString &reason);
    [[nodiscard]] QString moveAside();
    void close();

    QString m_path;
    sqlite3 *m_db = nullptr;
    bool m_readOnly = false;
    bool m_notWritable = false;  // the last open failed for want of write access
    bool m_noEntriesTable = false; // read-only and never set up: no entries
    int m_lastCode = 0;          // SQLite's code of the last failure while opening
    std::vector<std::string> m_deferred;
    bool m_holdsPieces = false;
    std::int64_t m_maxPieceIdAtOpen = 0;
    std::int64_t m_minPieceId = 0;
};

} // namespace platform

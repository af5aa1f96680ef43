#pragma once

#include "localstore/TreePieces.h"

#include <QString>

#include <any>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class StoreFile;

// The persistent local object store, opened by name: named entries, each held in memory as
// the app's own value (opaque here) together with the bytes that represent it on the device.
// flush() writes every changed entry in one SQLite transaction, so a crash or power cut leaves
// the previous copy or the new one. Its entries are used on one thread (the UI thread); the
// device work (reading the file, writing changes) may run on another, see openDeferred() and
// takeChanges(). A large tree can be kept in pieces beside the entries: see addSitePieces().
class LocalSharedStore : public std::enable_shared_from_this<LocalSharedStore>
{
public:
    // The one store of this name in this run; its file is read at the first opening.
    static LocalSharedStore &open(const QString &name);
    // The store of this name without reading its file yet: loadDeviceCopy() reads it, on any
    // thread, and the next open() (or ensureLoaded()) takes over what it read.
    static LocalSharedStore &openDeferred(const QString &name);
    // Forgets every opened store, so the next open reads the device again (tests, tools).
    static void closeAll();
    // How long opening or writing waits for another process holding the file (default 5 s).
    static void setLockTimeout(int milliseconds);

    ~LocalSharedStore();
    LocalSharedStore(const LocalSharedStore &) = delete;
    LocalSharedStore &operator=(const LocalSharedStore &) = delete;

    [[nodiscard]] const QString &name() const { return m_name; }
    [[nodiscard]] QString filePath() const;

    // The entry's in-memory value: what was set or adopted this run. Empty when none.
    [[nodiscard]] const std::any &value(const QString &entry) const;
    // The bytes the device holds for an entry that has no in-memory value; null when none.
    // A large entry is read off the device only now, at its first use.
    [[nodiscard]] const std::string *storedBytes(const QString &entry);
    // Whether there are such bytes, without reading them.
    [[nodiscard]] bool hasStoredBytes(const QString &entry) const;

    // Sets the entry to a value and the bytes that represent it; no bytes clears the entry
    // (its value is dropped too). The device gets it at the next flush().
    void set(const QString &entry, std::any value, std::optional<std::string> bytes);
    // The same with bytes shared with their owner (an answer as it arrived), not copied.
    void set(const QString &entry, std::any value, std::shared_ptr<const std::string> bytes);
    // Keeps a value decoded from the entry's stored bytes as its in-memory value, so later
    // reads give that very value; the device copy already matches it.
    void adopt(const QString &entry, std::any value);
    // Gives up on stored bytes that could not be decoded: reads see an empty entry, while the
    // device keeps them until the entry is set again.
    void discardStoredBytes(const QString &entry);

    // The entry as the app's value of type T (a pointer type): its in-memory value, else its
    // stored bytes decoded by `decode(bytes, error)` and adopted, so later reads give that very
    // value. Null when the entry is empty, or when `decode` refuses the bytes (returns null):
    // `unreadable`, with %1 the file and %2 the error, then goes to standard error once and
    // the bytes are discarded.
    template <class T, class Decode>
    [[nodiscard]] T read(const QString &entry, const QString &unreadable, Decode decode)
    {
        if (const T *held = std::any_cast<T>(&value(entry)); held && *held)
            return *held;
        const std::string *bytes = storedBytes(entry);
        if (!bytes)
            return T();
        QString error;
        if (T decoded = decode(*bytes, error)) {
            adopt(entry, decoded);
            return decoded;
        }
        warn(unreadable.arg(filePath(), error));
        discardStoredBytes(entry);
        return T();
    }

    // Writes every entry changed since the last successful flush, all in one transaction.
    // False when that failed: the values stay in memory and go out with the next flush.
    bool flush();

    // flush() in three steps, so that the device write can run on another thread: the changes
    // as they are now (UI thread), writing them in one transaction (any thread; one write at a
    // time; a set taken before one already written is skipped, as that one holds it or newer),
    // then marking them written (UI thread) unless the entry changed again meanwhile.
    struct Changes {
        std::vector<std::pair<std::string, std::shared_ptr<const std::string>>> entries; // null: remove
        std::vector<std::uint64_t> versions;
        std::uint64_t sequence = 0; // order of taking: a later set holds every entry still unwritten
        // What keepOnlyPieces() asked for, while not yet written: the pieces to keep (sorted)
        // and the newest ids, on the device and in memory, it could know of.
        struct PieceKeep {
            std::vector<std::int64_t> ids;
            std::int64_t deviceBound = 0;
            std::int64_t memoryBound = 0;
        };
        std::shared_ptr<const PieceKeep> keepPieces;
    };
    [[nodiscard]] Changes takeChanges();
    bool writeChanges(const Changes &changes);
    void markWritten(const Changes &changes);

    // Reads the device copy if that has not happened yet; safe on any thread.
    void loadDeviceCopy();
    // Takes over what loadDeviceCopy() read (reading it first when needed). UI thread.
    void ensureLoaded();

    // The stored bytes of an entry (as storedBytes()), shared so another thread can decode them.
    [[nodiscard]] std::shared_ptr<const std::string> sharedStoredBytes(const QString &entry);
    // Whether the entry's stored bytes are still on the device only (a large entry not yet used).
    [[nodiscard]] bool storedBytesDeferred(const QString &entry) const;
    // An entry's bytes read off the device now; safe on any thread. Null when there are none.
    [[nodiscard]] std::shared_ptr<const std::string> readFromDevice(const std::string &entry);
    // Counts the entry's set() calls: a value decoded from its stored bytes is adopted only
    // while the count is the one read before decoding.
    [[nodiscard]] std::uint64_t version(const QString &entry) const;
    // adopt(), unless the entry was set meanwhile. Returns whether it did.
    bool adoptDecoded(const QString &entry, std::uint64_t version, std::any value);

    // The country tree in pieces: its sites are added as rows of their own, in batches as the
    // answer arrives, then an entry naming them (a TreeIndex, set() like any entry) is written
    // together with keepOnlyPieces(), so that after a crash at any moment the device holds the
    // old index with all its pieces or the new one with all of its pieces.
    //
    // Adds pieces in one transaction (any thread) and returns their ids, in order. They belong
    // to no tree until an index naming them is written; until then they are removed by the
    // next keepOnlyPieces() write that does not name them. A store that cannot write its file
    // keeps them in memory for the run, under negative ids, and serves them from the same
    // reads; an index naming them that is written later takes them to the device in its own
    // transaction. Nothing when a piece's commentsAt lies past its head.
    std::optional<std::vector<std::int64_t>> addSitePieces(const std::vector<SitePiece> &pieces);
    // The pieces of the tree about to be written (UI thread): the next flush() or
    // takeChanges() carries it, and the transaction that writes the entries removes every
    // piece not in `ids`, except pieces added after this call. Call it together with the
    // set() of the index naming `ids`, with no flush or takeChanges() between the two: written
    // apart, the old index would name pieces already gone.
    void keepOnlyPieces(std::vector<std::int64_t> ids);
    // Pieces by id, in the order asked (any thread): their ids, indexes, heads and commentsAt,
    // not comments or findings. Nothing when one is missing or the read fails.
    [[nodiscard]] std::optional<std::vector<SitePiece>> readSiteHeads(const std::vector<std::int64_t> &ids);
    // One piece's comments text; nothing when it is missing or the read fails.
    [[nodiscard]] std::optional<std::string> readSiteComments(std::int64_t id);
    // The findings of pieces, in the order asked; nothing when one is missing or the read fails.
    [[nodiscard]] std::optional<std::vector<std::string>> readFindings(const std::vector<std::int64_t> &ids);
    // Every text these reads return has StoreFile::SpareBytes zeroed bytes allocated behind it.

private:
    explicit LocalSharedStore(QString name);
    void load();
    [[nodiscard]] bool fileIsOpen();
    static void warn(const QString &line);
    [[nodiscard]] std::int64_t firstMemoryId() const;
    void pruneMemoryPieces(const Changes::PieceKeep &keep);

    struct Entry {
        std::any value;
        // Changed entries: the bytes to write (none: remove). Unchanged: the device's bytes
        // until they are decoded (then dropped, the value stands for them).
        std::shared_ptr<const std::string> bytes;
        bool changed = false;
        bool deferred = false; // the device holds bytes that have not been read yet
        std::uint64_t version = 0; // counts set() calls, so a late write confirmation can tell
    };

    QString m_name;
    std::unique_ptr<StoreFile> m_file;
    std::map<QString, Entry> m_entries;
    bool m_loaded = false; // the device copy has been taken over (UI thread)
    // Guards the file and what loadDeviceCopy() read until ensureLoaded() takes it over.
    std::mutex m_fileMutex;
    std::optional<std::map<std::string, std::string>> m_readFromDevice;
    std::vector<std::string> m_deferredOnDevice;
    bool m_deviceRead = false;
    std::uint64_t m_changesTaken = 0; // UI thread
    std::uint64_t m_changesWritten = 0; // the newest set written; under m_fileMutex

    std::shared_ptr<const Changes::PieceKeep> m_keep; // asked for and not yet written; UI thread
    // Pieces the file could not take, by their (negative) ids; under m_fileMutex.
    std::map<std::int64_t, SitePiece> m_memoryPieces;
    std::int64_t m_nextMemoryId = 0; // 0 until the first one; under m_fileMutex
    // The newest piece ids handed out, on the device and in memory, published once the pieces
    // are in place, so that keepOnlyPieces() can read them without waiting for device work.
    std::atomic<std::int64_t> m_newestDeviceId{0};
    std::atomic<std::int64_t> m_newestMemoryId{0};

    static std::map<QString, std::shared_ptr<LocalSharedStore>> &registry();
};

} // namespace platform

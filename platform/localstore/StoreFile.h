#pragma once

#include <QString>

#include <map>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace platform {

// One store's SQLite file: schema set-up and migration, reading every entry, and writing
// changed entries in one transaction. A file that is not a readable store of ours is moved
// aside (never overwritten) and replaced by an empty one.
class StoreFile
{
public:
    // The schema version this code writes; PRAGMA user_version holds it.
    static constexpr int SchemaVersion = 1;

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

    // All changes in one transaction: after a crash the file holds all of them or none.
    bool write(const std::vector<Change> &changes);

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
    int fillInPlace(long long rowid, const std::string &bytes);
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
};

} // namespace platform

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
    // cannot be read as a store is moved aside and the store starts empty; other failures
    // (no access, locked) leave the file alone. Problems go to standard error, one line each.
    // False when no usable file is open; `entries` is then empty.
    bool open(std::map<std::string, std::string> &entries);
    [[nodiscard]] bool isOpen() const { return m_db != nullptr; }
    [[nodiscard]] const QString &path() const { return m_path; }

    // All changes in one transaction: after a crash the file holds all of them or none.
    bool write(const std::vector<Change> &changes);

    // How long an open or a write waits for another process that holds the file's lock.
    static void setLockTimeout(int milliseconds);

private:
    enum class Outcome { Ok, Unreadable, Failed };
    Outcome openAndRead(std::map<std::string, std::string> &entries, QString &reason);
    Outcome prepareSchema(QString &reason);
    Outcome readEntries(std::map<std::string, std::string> &entries, QString &reason);
    [[nodiscard]] QString moveAside();
    void close();

    QString m_path;
    sqlite3 *m_db = nullptr;
};

} // namespace platform

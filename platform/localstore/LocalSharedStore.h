#pragma once

#include <QString>

#include <any>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class StoreFile;

// The persistent local object store, opened by name: named entries, each held in memory as
// the app's own value (opaque here) together with the bytes that represent it on the device.
// flush() writes every changed entry in one SQLite transaction, so a crash or power cut leaves
// the previous copy or the new one. Used on one thread only (the UI thread).
class LocalSharedStore
{
public:
    // The one store of this name in this run; its file is read at the first opening.
    static LocalSharedStore &open(const QString &name);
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
    [[nodiscard]] const std::string *storedBytes(const QString &entry) const;

    // Sets the entry to a value and the bytes that represent it; no bytes clears the entry
    // (its value is dropped too). The device gets it at the next flush().
    void set(const QString &entry, std::any value, std::optional<std::string> bytes);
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

private:
    explicit LocalSharedStore(QString name);
    void load();
    static void warn(const QString &line);

    struct Entry {
        std::any value;
        // Changed entries: the bytes to write (none: remove). Unchanged: the device's bytes
        // until they are decoded (then dropped, the value stands for them).
        std::optional<std::string> bytes;
        bool changed = false;
    };

    QString m_name;
    std::unique_ptr<StoreFile> m_file;
    std::map<QString, Entry> m_entries;

    static std::map<QString, std::unique_ptr<LocalSharedStore>> &registry();
};

} // namespace platform

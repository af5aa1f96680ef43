#include "LocalSharedStore.h"

#include "StoreFile.h"
#include "StoreLocation.h"

#include <QDebug>

#include <vector>

namespace platform {

std::map<QString, std::unique_ptr<LocalSharedStore>> &LocalSharedStore::registry()
{
    static std::map<QString, std::unique_ptr<LocalSharedStore>> stores;
    return stores;
}

LocalSharedStore &LocalSharedStore::open(const QString &name)
{
    auto &stores = registry();
    auto it = stores.find(name);
    if (it == stores.end()) {
        std::unique_ptr<LocalSharedStore> store(new LocalSharedStore(name));
        store->load();
        it = stores.emplace(name, std::move(store)).first;
    }
    return *it->second;
}

void LocalSharedStore::closeAll() { registry().clear(); }

void LocalSharedStore::setLockTimeout(int milliseconds) { StoreFile::setLockTimeout(milliseconds); }

LocalSharedStore::LocalSharedStore(QString name)
    : m_name(std::move(name)), m_file(std::make_unique<StoreFile>(StoreLocation::filePathFor(m_name)))
{
}

LocalSharedStore::~LocalSharedStore() = default;

QString LocalSharedStore::filePath() const { return m_file->path(); }

void LocalSharedStore::load()
{
    std::map<std::string, std::string> stored;
    // A file that cannot be opened leaves `stored` empty; flush() tries again.
    m_file->open(stored);
    for (auto &[name, bytes] : stored) {
        Entry &entry = m_entries[QString::fromStdString(name)];
        // An entry set before the file could be opened (a retry at flush) is newer.
        if (!entry.changed && !entry.value.has_value())
            entry.bytes = std::move(bytes);
    }
}

const std::any &LocalSharedStore::value(const QString &entry) const
{
    static const std::any none;
    const auto it = m_entries.find(entry);
    return it == m_entries.end() ? none : it->second.value;
}

const std::string *LocalSharedStore::storedBytes(const QString &entry) const
{
    const auto it = m_entries.find(entry);
    if (it == m_entries.end() || it->second.changed || it->second.value.has_value() || !it->second.bytes)
        return nullptr;
    return &*it->second.bytes;
}

void LocalSharedStore::set(const QString &entry, std::any value, std::optional<std::string> bytes)
{
    Entry &e = m_entries[entry];
    e.value = bytes ? std::move(value) : std::any();
    e.bytes = std::move(bytes);
    e.changed = true;
}

void LocalSharedStore::adopt(const QString &entry, std::any value)
{
    Entry &e = m_entries[entry];
    e.value = std::move(value);
    if (!e.changed)
        e.bytes.reset();
}

void LocalSharedStore::warn(const QString &line) { qWarning().noquote() << line; }

void LocalSharedStore::discardStoredBytes(const QString &entry)
{
    const auto it = m_entries.find(entry);
    if (it != m_entries.end() && !it->second.changed)
        it->second.bytes.reset();
}

bool LocalSharedStore::flush()
{
    // A file that could not be opened earlier (locked, no access) gets another chance.
    if (!m_file->isOpen())
        load();
    if (!m_file->isOpen())
        return false;

    std::vector<StoreFile::Change> changes;
    for (const auto &[name, entry] : m_entries) {
        if (entry.changed)
            changes.push_back({name.toStdString(), entry.bytes ? &*entry.bytes : nullptr});
    }
    if (changes.empty())
        return true;
    if (!m_file->write(changes))
        return false;
    for (auto &[name, entry] : m_entries) {
        if (!entry.changed)
            continue;
        entry.changed = false;
        // The value stands for the written bytes from now on; an entry written as cleared
        // has neither.
        entry.bytes.reset();
    }
    return true;
}

} // namespace platform

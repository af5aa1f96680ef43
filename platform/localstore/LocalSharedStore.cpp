#include "LocalSharedStore.h"

#include "StoreFile.h"
#include "StoreLocation.h"

#include <QDebug>

#include <vector>

namespace platform {

std::map<QString, std::shared_ptr<LocalSharedStore>> &LocalSharedStore::registry()
{
    static std::map<QString, std::shared_ptr<LocalSharedStore>> stores;
    return stores;
}

LocalSharedStore &LocalSharedStore::openDeferred(const QString &name)
{
    auto &stores = registry();
    auto it = stores.find(name);
    if (it == stores.end())
        it = stores.emplace(name, std::shared_ptr<LocalSharedStore>(new LocalSharedStore(name))).first;
    return *it->second;
}

LocalSharedStore &LocalSharedStore::open(const QString &name)
{
    LocalSharedStore &store = openDeferred(name);
    store.ensureLoaded();
    return store;
}

void LocalSharedStore::closeAll() { registry().clear(); }

void LocalSharedStore::setLockTimeout(int milliseconds) { StoreFile::setLockTimeout(milliseconds); }

LocalSharedStore::LocalSharedStore(QString name)
    : m_name(std::move(name)), m_file(std::make_unique<StoreFile>(StoreLocation::filePathFor(m_name)))
{
}

LocalSharedStore::~LocalSharedStore() = default;

QString LocalSharedStore::filePath() const { return m_file->path(); }

void LocalSharedStore::loadDeviceCopy()
{
    std::lock_guard lock(m_fileMutex);
    if (m_deviceRead)
        return;
    std::map<std::string, std::string> stored;
    // A file that cannot be opened leaves `stored` empty; flush() tries again.
    const bool opened = m_file->open(stored);
    m_readFromDevice = std::move(stored);
    m_deferredOnDevice = opened ? m_file->deferredEntries() : std::vector<std::string>();
    m_deviceRead = true;
}

void LocalSharedStore::ensureLoaded()
{
    if (m_loaded)
        return;
    loadDeviceCopy();
    std::optional<std::map<std::string, std::string>> stored;
    std::vector<std::string> deferred;
    {
        std::lock_guard lock(m_fileMutex);
        stored.swap(m_readFromDevice);
        deferred.swap(m_deferredOnDevice);
    }
    m_loaded = true;
    if (!stored)
        return;
    for (auto &[name, bytes] : *stored) {
        Entry &entry = m_entries[QString::fromStdString(name)];
        // An entry set before the file could be opened (a retry at flush) is newer.
        if (!entry.changed && !entry.value.has_value()) {
            entry.bytes = std::make_shared<const std::string>(std::move(bytes));
            entry.deferred = false;
        }
    }
    for (const std::string &name : deferred) {
        Entry &entry = m_entries[QString::fromStdString(name)];
        if (!entry.changed && !entry.value.has_value()) {
            entry.bytes.reset();
            entry.deferred = true;
        }
    }
}

void LocalSharedStore::load()
{
    {
        std::lock_guard lock(m_fileMutex);
        m_deviceRead = false;
    }
    m_loaded = false;
    ensureLoaded();
}

bool LocalSharedStore::fileIsOpen()
{
    std::lock_guard lock(m_fileMutex);
    return m_file->isOpen();
}

const std::any &LocalSharedStore::value(const QString &entry) const
{
    static const std::any none;
    const auto it = m_entries.find(entry);
    return it == m_entries.end() ? none : it->second.value;
}

std::shared_ptr<const std::string> LocalSharedStore::sharedStoredBytes(const QString &entry)
{
    const auto it = m_entries.find(entry);
    if (it == m_entries.end() || it->second.changed || it->second.value.has_value())
        return nullptr;
    if (it->second.deferred) {
        it->second.bytes = readFromDevice(entry.toStdString());
        it->second.deferred = false;
    }
    return it->second.bytes;
}

const std::string *LocalSharedStore::storedBytes(const QString &entry) { return sharedStoredBytes(entry).get(); }

bool LocalSharedStore::hasStoredBytes(const QString &entry) const
{
    const auto it = m_entries.find(entry);
    return it != m_entries.end() && !it->second.changed && !it->second.value.has_value()
           && (it->second.bytes || it->second.deferred);
}

bool LocalSharedStore::storedBytesDeferred(const QString &entry) const
{
    const auto it = m_entries.find(entry);
    return it != m_entries.end() && !it->second.changed && !it->second.value.has_value() && it->second.deferred;
}

std::shared_ptr<const std::string> LocalSharedStore::readFromDevice(const std::string &entry)
{
    std::lock_guard lock(m_fileMutex);
    std::optional<std::string> bytes = m_file->readEntry(entry);
    return bytes ? std::make_shared<const std::string>(std::move(*bytes)) : nullptr;
}

std::uint64_t LocalSharedStore::version(const QString &entry) const
{
    const auto it = m_entries.find(entry);
    return it == m_entries.end() ? 0 : it->second.version;
}

void LocalSharedStore::set(const QString &entry, std::any value, std::optional<std::string> bytes)
{
    set(entry, std::move(value), bytes ? std::make_shared<const std::string>(std::move(*bytes)) : nullptr);
}

void LocalSharedStore::set(const QString &entry, std::any value, std::shared_ptr<const std::string> bytes)
{
    Entry &e = m_entries[entry];
    e.value = bytes ? std::move(value) : std::any();
    e.bytes = std::move(bytes);
    e.changed = true;
    e.deferred = false;
    ++e.version;
}

void LocalSharedStore::adopt(const QString &entry, std::any value)
{
    Entry &e = m_entries[entry];
    e.value = std::move(value);
    if (!e.changed) {
        e.bytes.reset();
        e.deferred = false;
    }
}

bool LocalSharedStore::adoptDecoded(const QString &entry, std::uint64_t version, std::any value)
{
    const auto it = m_entries.find(entry);
    if (it == m_entries.end() || it->second.version != version || it->second.changed || it->second.value.has_value())
        return false;
    adopt(entry, std::move(value));
    return true;
}

void LocalSharedStore::warn(const QString &line) { qWarning().noquote() << line; }

void LocalSharedStore::discardStoredBytes(const QString &entry)
{
    const auto it = m_entries.find(entry);
    if (it != m_entries.end() && !it->second.changed) {
        it->second.bytes.reset();
        it->second.deferred = false;
    }
}

LocalSharedStore::Changes LocalSharedStore::takeChanges()
{
    ensureLoaded();
    // A file that could not be opened earlier (locked, no access) gets another chance.
    if (!fileIsOpen())
        load();
    Changes changes;
    changes.sequence = ++m_changesTaken;
    for (const auto &[name, entry] : m_entries) {
        if (!entry.changed)
            continue;
        changes.entries.emplace_back(name.toStdString(), entry.bytes);
        changes.versions.push_back(entry.version);
    }
    return changes;
}

bool LocalSharedStore::writeChanges(const Changes &changes)
{
    if (changes.entries.empty())
        return true;
    std::vector<StoreFile::Change> rows;
    rows.reserve(changes.entries.size());
    for (const auto &[name, bytes] : changes.entries)
        rows.push_back({name, bytes.get()});
    std::lock_guard lock(m_fileMutex);
    if (changes.sequence < m_changesWritten)
        return true;
    if (!m_file->isOpen() || !m_file->write(rows))
        return false;
    m_changesWritten = changes.sequence;
    return true;
}

void LocalSharedStore::markWritten(const Changes &changes)
{
    for (std::size_t i = 0; i < changes.entries.size(); ++i) {
        const auto it = m_entries.find(QString::fromStdString(changes.entries[i].first));
        // Set again since: that newer value still has to go out.
        if (it == m_entries.end() || it->second.version != changes.versions[i])
            continue;
        it->second.changed = false;
        // The value stands for the written bytes from now on; an entry written as cleared
        // has neither.
        it->second.bytes.reset();
    }
}

bool LocalSharedStore::flush()
{
    const Changes changes = takeChanges();
    if (changes.entries.empty())
        return fileIsOpen();
    if (!writeChanges(changes))
        return false;
    markWritten(changes);
    return true;
}

} // namespace platform

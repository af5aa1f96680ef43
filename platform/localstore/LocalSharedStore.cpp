/*
 * Keeps named entries in memory beside a store file, and passes reads and writes between the two.
 * Entries belong to one thread, while the file, the copy read from it and the pieces held in
 * memory are guarded by m_fileMutex, so device work can run elsewhere. Loading goes from
 * loadDeviceCopy() through ensureLoaded() into m_entries. Saving goes from takeChanges() through
 * writeChanges() to markWritten(), in that order, with version and sequence numbers telling late
 * results from current ones. Site pieces go to the file when it accepts them and otherwise into
 * m_memoryPieces under negative ids, and the piece reads look in memory first.
 */
#include "localstore/LocalSharedStore.h"

#include "localstore/StoreFile.h"
#include "localstore/StoreLocation.h"

#include <QDebug>
#include <QRandomGenerator>

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// A copy with room behind it, zeroed, as the file's reads give.
std::string padded(const std::string &text)
{
    // The first resize() zeroes the text's room and the spare bytes alike. The last one only
    // shortens the size and leaves the capacity, so the spare bytes stay allocated behind the
    // text.
    std::string out;
    out.reserve(text.size() + StoreFile::SpareBytes);
    out.resize(text.size() + StoreFile::SpareBytes);
    std::memcpy(out.data(), text.data(), text.size());
    out.resize(text.size());
    return out;
}

} // namespace

std::map<QString, std::shared_ptr<LocalSharedStore>> &LocalSharedStore::registry()
{
    static std::map<QString, std::shared_ptr<LocalSharedStore>> stores;
    return stores;
}

LocalSharedStore &LocalSharedStore::openDeferred(const QString &name)
{
    // The registry has no lock of its own, so calls that reach it must not overlap. The returned
    // reference lasts until closeAll(), unless someone also holds a shared_ptr to the store.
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

// Destroying a store does not flush it: changes not yet written are lost here unless flush() ran
// before.
void LocalSharedStore::closeAll() { registry().clear(); }

void LocalSharedStore::setLockTimeout(int milliseconds) { StoreFile::setLockTimeout(milliseconds); }

// m_file's path is built from m_name, as `name` has been moved from by then. This needs m_name to
// stay declared before m_file, because members are initialized in declaration order.
LocalSharedStore::LocalSharedStore(QString name)
    : m_name(std::move(name)), m_file(std::make_unique<StoreFile>(StoreLocation::filePathFor(m_name)))
{
}

LocalSharedStore::~LocalSharedStore() = default;

QString LocalSharedStore::filePath() const { return m_file->path(); }

void LocalSharedStore::loadDeviceCopy()
{
    // Held during the whole read, so a second caller waits for the first and then finds
    // m_deviceRead set instead of reading again.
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
        // Only the handover needs the lock. The merge below touches m_entries, which just this
        // thread uses, so device work elsewhere is not held up by it.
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
            // With no bytes and the flag set, sharedStoredBytes() fetches them at the first use.
            entry.bytes.reset();
            entry.deferred = true;
        }
    }
}

void LocalSharedStore::load()
{
    {
        std::lock_guard lock(m_fileMutex);
        // Both flags must drop: with m_deviceRead still set, ensureLoaded() would find no fresh
        // copy to merge. Entries already in memory stay, and those changed or holding a value win
        // over what is read.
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
    // A shared empty value lets a missing entry be answered by reference without inserting it into
    // the map.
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
        // This takes m_fileMutex, so a first use of a deferred entry can wait for a write running
        // on another thread.
        it->second.bytes = readFromDevice(entry.toStdString());
        it->second.deferred = false;
    }
    return it->second.bytes;
}

// The plain pointer is good only while the entry keeps these bytes: set(), adopt() and
// discardStoredBytes() let go of them. Use sharedStoredBytes() to hold them longer.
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
    // `bytes` is tested here before the next line moves it away. Without bytes the value is
    // dropped too, so a cleared entry holds neither.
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
    // A changed entry's bytes are still waiting to be written, so they stay. Dropping them would
    // turn the pending write into a removal.
    if (!e.changed) {
        e.bytes.reset();
        e.deferred = false;
    }
}

bool LocalSharedStore::adoptDecoded(const QString &entry, std::uint64_t version, std::any value)
{
    const auto it = m_entries.find(entry);
    // The version alone is not enough, since adopt() does not raise it. If decoding starts at
    // version 0 and read() adopts a value meanwhile, the version is still 0 and only the
    // has_value() test keeps that first value in place.
    if (it == m_entries.end() || it->second.version != version || it->second.changed || it->second.value.has_value())
        return false;
    adopt(entry, std::move(value));
    return true;
}

void LocalSharedStore::warn(const QString &line) { qWarning().noquote() << line; }

void LocalSharedStore::discardStoredBytes(const QString &entry)
{
    const auto it = m_entries.find(entry);
    // A changed entry is left alone, as its bytes are the pending write. For others `changed`
    // stays false, so takeChanges() passes them over and the device row remains.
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
    changes.keepPieces = m_keep;
    for (const auto &[name, entry] : m_entries) {
        if (!entry.changed)
            continue;
        // The bytes are shared, not copied. The entry stays marked as changed until markWritten(),
        // so a failed write is picked up again by the next call.
        changes.entries.emplace_back(name.toStdString(), entry.bytes);
        changes.versions.push_back(entry.version);
    }
    return changes;
}

bool LocalSharedStore::writeChanges(const Changes &changes)
{
    if (changes.entries.empty() && !changes.keepPieces)
        return true;
    std::vector<StoreFile::Change> rows;
    rows.reserve(changes.entries.size());
    for (const auto &[name, bytes] : changes.entries)
        rows.push_back({name, bytes.get()});
    std::lock_guard lock(m_fileMutex);
    // If sets 1 and 2 are taken and 2 is written first, m_changesWritten is 2 and set 1 stops here
    // with success. Writing it would put older bytes over newer ones.
    if (changes.sequence < m_changesWritten)
        return true;
    StoreFile::PieceCleanup pieces;
    if (const Changes::PieceKeep *keep = changes.keepPieces.get()) {
        // Memory lets go at once: no index that the run or the device still uses names the rest.
        pruneMemoryPieces(*keep);
        pieces.keep = &keep->ids;
        pieces.bound = keep->deviceBound;
        // The ids are sorted, so memory ids, being negative, come first: for {-7, -6, 12, 40} the
        // loop looks up -7 and -6 and stops at 12. The pointers collected stay valid through the
        // write, because std::map does not move its elements and none is erased before it ends.
        for (auto it = keep->ids.begin(); it != keep->ids.end() && *it < 0; ++it)
            if (const auto held = m_memoryPieces.find(*it); held != m_memoryPieces.end())
                pieces.insert.push_back(&held->second);
    }
    if (!m_file->isOpen() || !m_file->write(rows, changes.keepPieces ? &pieces : nullptr))
        return false;
    // What went to the device is read from there from now on.
    for (const SitePiece *piece : pieces.insert) {
        // Copied first because `piece` points into the very element that erase() destroys.
        const std::int64_t id = piece->id;
        m_memoryPieces.erase(id);
    }
    // Reached only after a successful write, so a failed set does not cause an older one to be
    // skipped.
    m_changesWritten = changes.sequence;
    return true;
}

// Memory ids count downwards, so newer pieces have lower ids. With a bound of -8, the pieces -8,
// -7 and up are checked against the list, while -9 is left alone. keep.ids must be sorted for the
// binary search.
void LocalSharedStore::pruneMemoryPieces(const Changes::PieceKeep &keep)
{
    // Pieces at or above the bound were there when the list was made; those below came later.
    for (auto it = m_memoryPieces.lower_bound(keep.memoryBound); it != m_memoryPieces.end();) {
        if (!std::binary_search(keep.ids.begin(), keep.ids.end(), it->first))
            it = m_memoryPieces.erase(it);
        else
            ++it;
    }
}

std::int64_t LocalSharedStore::firstMemoryId() const
{
    // Below every id the file holds, so that no memory id names a piece of the file. A file
    // not open (yet) may hold memory ids of an earlier run: a range of its own at random then,
    // 2^32 ids wide, makes meeting them as good as impossible.
    if (m_file->isOpen())
        return std::min<std::int64_t>(m_file->minPieceId(), 0) - 1;
    // The draw gives 1 to 2^30, so the shifted number is at most 2^62 and fits in 64 bits. A draw
    // of 1 starts at -4294967296 and counts down from there.
    return -(static_cast<std::int64_t>(QRandomGenerator::global()->bounded(1u << 30) + 1) << 32);
}

std::optional<std::vector<std::int64_t>> LocalSharedStore::addSitePieces(const std::vector<SitePiece> &pieces)
{
    // All pieces are checked before any is stored, so a refused batch leaves nothing behind. npos
    // passes, and so does an offset equal to the head's size.
    for (const SitePiece &piece : pieces)
        if (piece.commentsAt != std::string::npos && piece.commentsAt > piece.head.size())
            return std::nullopt;
    // Must come before the lock: it takes the same mutex, which is not recursive.
    loadDeviceCopy();
    std::lock_guard lock(m_fileMutex);
    if (m_file->isOpen() && !m_file->isReadOnly()) {
        if (std::optional<std::vector<std::int64_t>> ids = m_file->addPieces(pieces)) {
            // The separate load and store are enough, as this is the only place that writes the id
            // and it holds m_fileMutex.
            if (!ids->empty())
                m_newestDeviceId.store(std::max(m_newestDeviceId.load(), ids->back()));
            return ids;
        }
    }
    if (m_nextMemoryId == 0)
        m_nextMemoryId = firstMemoryId();
    std::vector<std::int64_t> ids;
    ids.reserve(pieces.size());
    for (const SitePiece &piece : pieces) {
        SitePiece &held = m_memoryPieces[m_nextMemoryId] = piece;
        held.id = m_nextMemoryId;
        // Three pieces starting at -1 get -1, -2 and -3, and the next batch starts at -4. The last
        // id of a batch is therefore the lowest, which is what m_newestMemoryId has to hold.
        ids.push_back(m_nextMemoryId--);
    }
    if (!ids.empty())
        m_newestMemoryId.store(ids.back());
    return ids;
}

void LocalSharedStore::keepOnlyPieces(std::vector<std::int64_t> ids)
{
    // A new object each time, never a change to the old one: a set already taken may be sharing
    // that on another thread, and markWritten() tells the two requests apart by pointer.
    auto keep = std::make_shared<Changes::PieceKeep>();
    // writeChanges() and pruneMemoryPieces() both rely on this ascending order.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    keep->ids = std::move(ids);
    keep->deviceBound = m_newestDeviceId.load();
    keep->memoryBound = m_newestMemoryId.load();
    m_keep = std::move(keep);
}

std::optional<std::vector<SitePiece>> LocalSharedStore::readSiteHeads(const std::vector<std::int64_t> &ids)
{
    loadDeviceCopy();
    std::lock_guard lock(m_fileMutex);
    std::vector<SitePiece> heads(ids.size());
    std::vector<std::int64_t> onDevice;
    // Where each device result belongs: for ids {-3, 8, -2, 9} with the negative ones in memory,
    // onDevice is {8, 9} and positions is {1, 3}. One read then serves them all and the asked
    // order is kept.
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const auto held = m_memoryPieces.find(ids[i]);
        if (held == m_memoryPieces.end()) {
            onDevice.push_back(ids[i]);
            positions.push_back(i);
            continue;
        }
        SitePiece &head = heads[i];
        head.id = held->first;
        head.countryIndex = held->second.countryIndex;
        head.siteIndex = held->second.siteIndex;
        head.head = padded(held->second.head);
        head.commentsAt = held->second.commentsAt;
    }
    if (!onDevice.empty()) {
        std::optional<std::vector<SitePiece>> read = m_file->readPieceHeads(onDevice);
        if (!read)
            return std::nullopt;
        for (std::size_t j = 0; j < positions.size(); ++j)
            heads[positions[j]] = std::move((*read)[j]);
    }
    return heads;
}

std::optional<std::string> LocalSharedStore::readSiteComments(std::int64_t id)
{
    loadDeviceCopy();
    std::lock_guard lock(m_fileMutex);
    if (const auto held = m_memoryPieces.find(id); held != m_memoryPieces.end())
        return padded(held->second.comments);
    // A memory id whose piece has since gone to the device is no longer in m_memoryPieces, so it
    // is looked up here under the same id.
    std::optional<std::vector<std::string>> read = m_file->readPieceTexts({id}, StoreFile::PieceText::Comments);
    if (!read)
        return std::nullopt;
    return std::move(read->front());
}

std::optional<std::vector<std::string>> LocalSharedStore::readFindings(const std::vector<std::int64_t> &ids)
{
    loadDeviceCopy();
    std::lock_guard lock(m_fileMutex);
    std::vector<std::string> findings(ids.size());
    std::vector<std::int64_t> onDevice;
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // Memory and device results are joined by position, as in readSiteHeads().
        if (const auto held = m_memoryPieces.find(ids[i]); held != m_memoryPieces.end()) {
            findings[i] = padded(held->second.findings);
        } else {
            onDevice.push_back(ids[i]);
            positions.push_back(i);
        }
    }
    if (!onDevice.empty()) {
        std::optional<std::vector<std::string>> read = m_file->readPieceTexts(onDevice, StoreFile::PieceText::Findings);
        if (!read)
            return std::nullopt;
        for (std::size_t j = 0; j < positions.size(); ++j)
            findings[positions[j]] = std::move((*read)[j]);
    }
    return findings;
}

void LocalSharedStore::markWritten(const Changes &changes)
{
    // A keepOnlyPieces() call made since the changes were taken has put another object in m_keep,
    // and that request still has to go out.
    if (changes.keepPieces && m_keep == changes.keepPieces)
        m_keep.reset();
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
    // With nothing to write, the result tells whether the file could be opened, which
    // takeChanges() has just tried again if needed.
    if (changes.entries.empty() && !changes.keepPieces)
        return fileIsOpen();
    if (!writeChanges(changes))
        return false;
    markWritten(changes);
    return true;
}

} // namespace platform

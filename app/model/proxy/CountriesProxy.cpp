#include "CountriesProxy.h"

#include "localstore/LocalSharedStore.h"
#include "memory/ProcessMemory.h"
#include "model/BackgroundWork.h"
#include "model/GlobalSettings.h"
#include "model/TestDBData.h"
#include "services/tarvelo/JsonFilter.h"
#include "valueObjects/Countries.h"
#include "valueObjects/RecordJson.h"

#include <QCoreApplication>
#include <QPointer>

#include <memory>

namespace model::proxy {

namespace {
const QString entry = QString::fromLatin1(CountriesProxy::EntryName);
const QString tagEntry = QString::fromLatin1(CountriesProxy::TagEntryName);

using HeldTag = std::shared_ptr<const QByteArray>;
} // namespace

platform::LocalSharedStore &CountriesProxy::OfflineStore()
{
    return platform::LocalSharedStore::open(GlobalSettings::ApplicationID());
}

valueObjects::CountryTree CountriesProxy::StoredCountries()
{
    return OfflineStore().read<valueObjects::CountryTree>(
        entry, QStringLiteral("tarvelo: the stored country tree in %1 cannot be read (%2); it counts as empty"),
        [](const std::string &bytes, QString &error) {
            auto decoded = services::tarvelo::JsonFilter::decodeCountries(std::string_view(bytes));
            error = decoded.error;
            return decoded.ok() ? decoded.value : valueObjects::CountryTree();
        });
}

valueObjects::CountryTree CountriesProxy::Countries()
{
    const valueObjects::CountryTree tree = StoredCountries();
    return tree ? tree : valueObjects::CountriesList::create();
}

QByteArray CountriesProxy::EntityTag()
{
    platform::LocalSharedStore &store = OfflineStore();
    // A tag stands for the stored tree: without one it names nothing.
    const auto *held = std::any_cast<valueObjects::CountryTree>(&store.value(entry));
    if (!(held && *held) && !store.hasStoredBytes(entry))
        return {};
    const HeldTag tag = store.read<HeldTag>(tagEntry, QStringLiteral("tarvelo: the stored tag in %1 cannot be read (%2)"),
                                            [](const std::string &bytes, QString &) {
                                                return std::make_shared<const QByteArray>(QByteArray::fromStdString(bytes));
                                            });
    return tag ? *tag : QByteArray();
}

void CountriesProxy::hold(platform::LocalSharedStore &store, const valueObjects::CountryTree &tree,
                          const QByteArray &entityTag, std::shared_ptr<const std::string> answerBytes)
{
    const auto *held = std::any_cast<valueObjects::CountryTree>(&store.value(entry));
    // The device already holds this very tree and tag (a "not modified" answer): nothing to write.
    if (tree && held && *held == tree && !entityTag.isEmpty() && entityTag == EntityTag())
        return;
    if (!tree)
        store.set(entry, {}, std::nullopt);
    else if (answerBytes)
        store.set(entry, tree, std::move(answerBytes));
    else
        store.set(entry, tree, valueObjects::RecordJson::writeTree(tree));
    // Written in the same transaction as the tree, so the tag never names another tree.
    if (tree && !entityTag.isEmpty())
        store.set(tagEntry, std::make_shared<const QByteArray>(entityTag), entityTag.toStdString());
    else
        store.set(tagEntry, {}, std::nullopt);
}

bool CountriesProxy::setCountries(valueObjects::CountryTree tree, const QByteArray &entityTag,
                                  std::shared_ptr<const std::string> answerBytes)
{
    platform::LocalSharedStore &store = OfflineStore();
    hold(store, tree, entityTag, std::move(answerBytes));
    // A failed write keeps the tree in memory for this run and says so on standard error;
    // the audit runs all the same.
    const bool written = store.flush();
    TestDBData().TestData(tree ? tree : valueObjects::CountriesList::create());
    return written;
}

void CountriesProxy::setCountriesInBackground(valueObjects::CountryTree tree, const QByteArray &entityTag,
                                              std::shared_ptr<const std::string> answerBytes, QObject *receiver,
                                              std::function<void(bool written)> done)
{
    platform::LocalSharedStore &store = OfflineStore();
    hold(store, tree, entityTag, std::move(answerBytes));
    struct Outcome {
        bool written = false;
        QList<QByteArray> findings;
    };
    auto changes = std::make_shared<const platform::LocalSharedStore::Changes>(store.takeChanges());
    std::shared_ptr<platform::LocalSharedStore> keep = store.shared_from_this();
    // The store's own steps run whatever becomes of the receiver: only `done` needs it.
    BackgroundWork::run<Outcome>(
        QCoreApplication::instance(),
        [keep, changes, tree] {
            // The store was open when the changes were taken; a failed write is told on
            // standard error by the store and kept for the next flush.
            return Outcome{keep->writeChanges(*changes), TestDBData::Findings(tree)};
        },
        [keep, changes, receiver = QPointer<QObject>(receiver), done = std::move(done)](Outcome outcome) mutable {
            if (outcome.written)
                keep->markWritten(*changes);
            // The answer's bytes went to the device and are let go here; the heap they and the
            // decode used goes back to the system rather than staying with the process.
            changes.reset();
            BackgroundWork::run<bool>(
                QCoreApplication::instance(), [] { platform::ProcessMemory::releaseFreedHeap(); return true; }, [](bool) {});
            TestDBData().LogFindings(outcome.findings);
            if (receiver)
                done(outcome.written);
        });
}

void CountriesProxy::openInBackground(QObject *receiver, std::function<void()> done)
{
    std::shared_ptr<platform::LocalSharedStore> keep =
        platform::LocalSharedStore::openDeferred(GlobalSettings::ApplicationID()).shared_from_this();
    BackgroundWork::run<bool>(
        receiver, [keep] { keep->loadDeviceCopy(); return true; },
        [keep, done = std::move(done)](bool) {
            keep->ensureLoaded();
            done();
        });
}

void CountriesProxy::readStoredInBackground(QObject *receiver, std::function<void(valueObjects::CountryTree)> done)
{
    platform::LocalSharedStore &store = OfflineStore();
    const auto *held = std::any_cast<valueObjects::CountryTree>(&store.value(entry));
    const valueObjects::CountryTree heldTree = held ? *held : nullptr;
    const bool stored = !heldTree && store.hasStoredBytes(entry);
    // A large stored tree is read off the device in the background too.
    const std::shared_ptr<const std::string> inMemory =
        stored && !store.storedBytesDeferred(entry) ? store.sharedStoredBytes(entry) : nullptr;
    const std::uint64_t version = store.version(entry);
    std::shared_ptr<platform::LocalSharedStore> keep = store.shared_from_this();
    BackgroundWork::run<valueObjects::CountryTree>(
        receiver,
        [keep, stored, inMemory, heldTree] {
            if (!stored)
                return heldTree;
            const std::shared_ptr<const std::string> bytes =
                inMemory ? inMemory : keep->readFromDevice(CountriesProxy::EntryName);
            if (!bytes)
                return valueObjects::CountryTree();
            auto decoded = services::tarvelo::JsonFilter::decodeList<valueObjects::Countries>(*bytes);
            return decoded.ok() ? decoded.value : valueObjects::CountryTree();
        },
        [stored, version, done = std::move(done)](valueObjects::CountryTree tree) {
            // Kept as the entry's value while the entry was not set meanwhile; otherwise (it
            // was, or the bytes could not be decoded) the entry is read as it is now.
            if (stored && (!tree || !OfflineStore().adoptDecoded(entry, version, tree)))
                tree = StoredCountries();
            done(tree);
        });
}

} // namespace model::proxy

#include "model/proxy/CountriesProxy.h"

#include "model/GlobalSettings.h"
#include "model/TestDBData.h"
#include "model/TreeIntake.h"
#include "model/proxy/StoredTree.h"
#include "model/proxy/TreeNotice.h"
#include "services/tarvelo/BackgroundWork.h"
#include "services/tarvelo/JsonFilter.h"
#include "valueObjects/Countries.h"
#include "valueObjects/RecordJson.h"
#include "valueObjects/Sites.h"

#include "localstore/LocalSharedStore.h"
#include "memory/ProcessMemory.h"

#include <QCoreApplication>
#include <QPointer>

#include <memory>

namespace model::proxy {

using valueObjects::CountryTree;

namespace {
const QString entry = QString::fromLatin1(CountriesProxy::EntryName);
const QString tagEntry = QString::fromLatin1(CountriesProxy::TagEntryName);

using HeldTag = std::shared_ptr<const QByteArray>;

// The tree held for the run, with the index of the pieces it is made of; no index for a tree
// read from the single-entry form.
struct HeldTree
{
    CountryTree tree;
    std::shared_ptr<const platform::TreeIndex> index;
};
using HeldTreePtr = std::shared_ptr<const HeldTree>;

// The earlier form: the whole tree's JSON in the entry.
bool singleEntryForm(const std::string &bytes)
{
    const std::size_t first = bytes.find_first_not_of(" \t\r\n");
    return first != std::string::npos && bytes[first] == '[';
}

const HeldTree *heldValue(platform::LocalSharedStore &store)
{
    const auto *held = std::any_cast<HeldTreePtr>(&store.value(entry));
    return held && *held ? held->get() : nullptr;
}

// Where a list whose pieces a later tree replaced is read instead: the same country or site
// in the tree held now, unless that is the very tree asking.
StoredTree::Fallback heldNow()
{
    StoredTree::Fallback fallback;
    fallback.sites = [](const valueObjects::CountriesList *asking, const valueObjects::Text &country) {
        const CountryTree now = CountriesProxy::StoredCountries();
        if (!now || now.get() == asking)
            return valueObjects::SitesListPtr();
        for (const valueObjects::CountriesPtr &c : *now)
            if (c && c->index() == country)
                return c->sites();
        return valueObjects::SitesListPtr();
    };
    fallback.comments = [](const valueObjects::CountriesList *asking, const valueObjects::Text &country,
                           const valueObjects::Text &site) {
        const CountryTree now = CountriesProxy::StoredCountries();
        if (!now || now.get() == asking)
            return valueObjects::CommentsListPtr();
        for (const valueObjects::CountriesPtr &c : *now) {
            if (!c || c->index() != country || !c->sites())
                continue;
            for (const valueObjects::SitesPtr &s : *c->sites())
                if (s && s->index() == site)
                    return s->comments();
        }
        return valueObjects::CommentsListPtr();
    };
    return fallback;
}

} // namespace

platform::LocalSharedStore &CountriesProxy::OfflineStore()
{
    return platform::LocalSharedStore::open(GlobalSettings::ApplicationID());
}

std::shared_ptr<platform::LocalSharedStore> CountriesProxy::SharedStore()
{
    return OfflineStore().shared_from_this();
}

CountryTree CountriesProxy::TreeOf(const platform::TreeIndex &index)
{
    return StoredTree::make(SharedStore(), index, heldNow());
}

CountryTree CountriesProxy::StoredCountries()
{
    platform::LocalSharedStore &store = OfflineStore();
    const HeldTreePtr held = store.read<HeldTreePtr>(
        entry, QStringLiteral("tarvelo: the stored country tree in %1 cannot be read (%2); it counts as empty"),
        [](const std::string &bytes, QString &error) -> HeldTreePtr {
            if (singleEntryForm(bytes)) {
                auto decoded = services::tarvelo::JsonFilter::decodeCountries(std::string_view(bytes));
                error = decoded.error;
                return decoded.ok() ? std::make_shared<const HeldTree>(HeldTree{decoded.value, nullptr}) : nullptr;
            }
            std::optional<platform::TreeIndex> index = platform::TreeIndex::decode(bytes);
            if (!index) {
                error = QStringLiteral("the index of its pieces is damaged");
                return nullptr;
            }
            CountryTree tree = TreeOf(*index);
            if (!tree) {
                error = QStringLiteral("a country of the index cannot be decoded");
                return nullptr;
            }
            return std::make_shared<const HeldTree>(
                HeldTree{std::move(tree), std::make_shared<const platform::TreeIndex>(std::move(*index))});
        });
    return held ? held->tree : nullptr;
}

CountryTree CountriesProxy::Countries()
{
    const CountryTree tree = StoredCountries();
    return tree ? tree : valueObjects::CountriesList::create();
}

std::optional<platform::TreeIndex> CountriesProxy::StoredIndex()
{
    if (!StoredCountries())
        return std::nullopt;
    const HeldTree *held = heldValue(OfflineStore());
    if (!held || !held->index)
        return std::nullopt;
    return *held->index;
}

QByteArray CountriesProxy::EntityTag()
{
    platform::LocalSharedStore &store = OfflineStore();
    // A tag stands for the stored tree: without one it names nothing.
    const HeldTree *held = heldValue(store);
    if (!(held && held->tree) && !store.hasStoredBytes(entry))
        return {};
    const HeldTag tag = store.read<HeldTag>(tagEntry, QStringLiteral("tarvelo: the stored tag in %1 cannot be read (%2)"),
                                            [](const std::string &bytes, QString &) {
                                                return std::make_shared<const QByteArray>(QByteArray::fromStdString(bytes));
                                            });
    return tag ? *tag : QByteArray();
}

void CountriesProxy::hold(const CountryTree &tree, const TreeIntakeResult *intake, const QByteArray &entityTag)
{
    platform::LocalSharedStore &store = OfflineStore();
    // Told once the tree is held, from the event loop: a screen that fills again reads it.
    QMetaObject::invokeMethod(&TreeNotice::instance(), &TreeNotice::treeReplaced, Qt::QueuedConnection);
    if (!tree) {
        store.set(entry, {}, std::nullopt);
        store.set(tagEntry, {}, std::nullopt);
        store.keepOnlyPieces({});
        return;
    }
    if (intake) {
        auto index = std::make_shared<const platform::TreeIndex>(intake->index);
        store.set(entry, std::make_shared<const HeldTree>(HeldTree{tree, index}), index->encode());
        store.keepOnlyPieces(intake->pieces());
    } else {
        // Pieces could not be made: the whole tree in one entry, as the earlier form kept it.
        store.set(entry, std::make_shared<const HeldTree>(HeldTree{tree, nullptr}), valueObjects::RecordJson::writeTree(tree));
        store.keepOnlyPieces({});
    }
    // Written in the same transaction as the tree, so the tag never names another tree.
    if (!entityTag.isEmpty())
        store.set(tagEntry, std::make_shared<const QByteArray>(entityTag), entityTag.toStdString());
    else
        store.set(tagEntry, {}, std::nullopt);
}

bool CountriesProxy::setCountries(CountryTree tree, const QByteArray &entityTag, std::shared_ptr<const std::string> answerBytes)
{
    std::optional<TreeIntakeResult> intake;
    if (tree) {
        intake = TreeIntake::whole(SharedStore(), answerBytes ? std::string_view(*answerBytes)
                                                             : std::string_view(valueObjects::RecordJson::writeTree(tree)));
        if (!intake->ok())
            intake.reset();
    }
    hold(tree, intake ? &*intake : nullptr, entityTag);
    // A failed write keeps the tree in memory for this run and says so on standard error;
    // the audit runs all the same.
    const bool written = OfflineStore().flush();
    if (intake)
        TestDBData().LogFindings(intake->findings);
    else
        TestDBData().TestData(tree ? tree : valueObjects::CountriesList::create());
    return written;
}

void CountriesProxy::setCountriesInBackground(CountryTree tree, const QByteArray &entityTag,
                                              std::shared_ptr<const std::string> answerBytes, QObject *receiver,
                                              std::function<void(bool written)> done)
{
    // Held at once; the pieces are made in the background and the index written after them.
    platform::LocalSharedStore &store = OfflineStore();
    store.adopt(entry, std::make_shared<const HeldTree>(HeldTree{tree, nullptr}));
    std::shared_ptr<const std::string> json =
        !tree ? nullptr : answerBytes ? answerBytes : std::make_shared<const std::string>(valueObjects::RecordJson::writeTree(tree));
    std::shared_ptr<platform::LocalSharedStore> keep = SharedStore();
    services::tarvelo::BackgroundWork::run<std::shared_ptr<TreeIntakeResult>>(
        QCoreApplication::instance(),
        [keep, json] {
            return json ? std::make_shared<TreeIntakeResult>(TreeIntake::whole(keep, *json)) : nullptr;
        },
        [tree, entityTag, receiver = QPointer<QObject>(receiver), hadReceiver = receiver != nullptr,
         done = std::move(done)](std::shared_ptr<TreeIntakeResult> intake) mutable {
            // A later assignment meanwhile wins: this one has nothing more to write.
            const HeldTree *held = heldValue(OfflineStore());
            if (!held || held->tree != tree) {
                if (receiver || !hadReceiver)
                    done(false);
                return;
            }
            if (intake && intake->ok()) {
                commitInBackground(tree, *intake, entityTag, receiver, std::move(done));
                return;
            }
            const bool written = setCountries(tree, entityTag);
            if (receiver)
                done(written);
        });
}

void CountriesProxy::commitInBackground(CountryTree tree, const TreeIntakeResult &intake, const QByteArray &entityTag,
                                        QObject *receiver, std::function<void(bool written)> done)
{
    platform::LocalSharedStore &store = OfflineStore();
    const HeldTree *held = heldValue(store);
    const bool same = held && held->tree == tree && held->index && held->index->encode() == intake.index.encode()
                      && !entityTag.isEmpty() && entityTag == EntityTag();
    if (!same)
        hold(tree, &intake, entityTag);
    auto changes = std::make_shared<const platform::LocalSharedStore::Changes>(store.takeChanges());
    std::shared_ptr<platform::LocalSharedStore> keep = SharedStore();
    // The store's own steps run whatever becomes of the receiver: only `done` needs it.
    services::tarvelo::BackgroundWork::run<bool>(
        QCoreApplication::instance(),
        // The store was open when the changes were taken; a failed write is told on standard
        // error by the store and kept for the next flush.
        [keep, changes] { return keep->writeChanges(*changes); },
        [keep, changes, findings = intake.findings, receiver = QPointer<QObject>(receiver),
         done = std::move(done)](bool written) mutable {
            if (written)
                keep->markWritten(*changes);
            changes.reset();
            // What the answer's intake used goes back to the system rather than staying with the process.
            services::tarvelo::BackgroundWork::run<bool>(
                QCoreApplication::instance(), [] { platform::ProcessMemory::releaseFreedHeap(); return true; }, [](bool) {});
            TestDBData().LogFindings(findings);
            if (receiver)
                done(written);
        });
}

void CountriesProxy::openInBackground(QObject *receiver, std::function<void()> done)
{
    std::shared_ptr<platform::LocalSharedStore> keep =
        platform::LocalSharedStore::openDeferred(GlobalSettings::ApplicationID()).shared_from_this();
    services::tarvelo::BackgroundWork::run<bool>(
        receiver, [keep] { keep->loadDeviceCopy(); return true; },
        [keep, done = std::move(done)](bool) {
            keep->ensureLoaded();
            done();
        });
}

void CountriesProxy::readStoredInBackground(QObject *receiver, std::function<void(CountryTree)> done)
{
    platform::LocalSharedStore &store = OfflineStore();
    const HeldTree *held = heldValue(store);
    const bool stored = !(held && held->tree) && store.hasStoredBytes(entry);
    // Only the single-entry form is heavy to read: a large one comes off the device and is
    // decoded in the background. The index of pieces is small and read here.
    const bool heavy = stored && store.storedBytesDeferred(entry);
    if (!heavy) {
        QMetaObject::invokeMethod(
            receiver, [done = std::move(done)] { done(StoredCountries()); }, Qt::QueuedConnection);
        return;
    }
    const std::uint64_t version = store.version(entry);
    std::shared_ptr<platform::LocalSharedStore> keep = SharedStore();
    services::tarvelo::BackgroundWork::run<CountryTree>(
        receiver,
        [keep] {
            const std::shared_ptr<const std::string> bytes = keep->readFromDevice(CountriesProxy::EntryName);
            if (!bytes || !singleEntryForm(*bytes))
                return CountryTree();
            auto decoded = services::tarvelo::JsonFilter::decodeCountries(std::string_view(*bytes));
            return decoded.ok() ? decoded.value : CountryTree();
        },
        [keep, version, done = std::move(done)](CountryTree tree) {
            // Kept as the entry's value while the entry was not set meanwhile; otherwise (it
            // was, or the bytes are of the other form) the entry is read as it is now.
            if (!tree || !keep->adoptDecoded(entry, version, std::make_shared<const HeldTree>(HeldTree{tree, nullptr})))
                tree = StoredCountries();
            done(tree);
        });
}

} // namespace model::proxy

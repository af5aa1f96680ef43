#pragma once

#include "valueObjects/RecordTypes.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <string>

class QObject;

namespace platform {
class LocalSharedStore;
}

namespace model::proxy {

// The country tree of the offline store (entry BirdData of the store named by the
// application identifier), with the server's entity tag of that tree beside it. Every read
// goes to the store; this class keeps no copy.
class CountriesProxy
{
public:
    CountriesProxy() = delete;

    // The stored tree: within a run the very list last assigned, after a restart the tree the
    // device kept. Never null: a new empty list when nothing (or nothing readable) is stored.
    [[nodiscard]] static valueObjects::CountryTree Countries();
    // Stores the tree (null clears the entry) and the entity tag the server gave it (empty
    // when none), both in one write to the device at once, then audits the tree into the
    // diagnostic log. Returns when the audit's entries are queued, telling whether the device
    // copy was written; the app goes on either way (the tree is held for the run), the
    // headless tool reports it. The tree already held with the same tag is not written again.
    // `answerBytes`, when given, is the tree's JSON exactly as the server sent it: it is stored
    // as it is rather than written out again from the records.
    static bool setCountries(valueObjects::CountryTree tree, const QByteArray &entityTag = {},
                             std::shared_ptr<const std::string> answerBytes = {});
    // The same steps with the device write and the audit's walk on the background thread, so
    // the UI thread never waits for them: the tree is held (and read back) at once; `done`
    // runs on the receiver's thread once the audit's entries are queued, with whether the
    // device copy was written. Nothing runs when the receiver is gone by then.
    static void setCountriesInBackground(valueObjects::CountryTree tree, const QByteArray &entityTag,
                                         std::shared_ptr<const std::string> answerBytes, QObject *receiver,
                                         std::function<void(bool written)> done);

    // Opens the offline store with its file read on the background thread; `done` then runs on
    // the receiver's thread. Later reads find it open.
    static void openInBackground(QObject *receiver, std::function<void()> done);
    // StoredCountries() with the stored bytes decoded on the background thread; `done` gets
    // the tree (null when none is stored or readable) on the receiver's thread.
    static void readStoredInBackground(QObject *receiver, std::function<void(valueObjects::CountryTree)> done);

    // The entity tag stored with the tree; empty when none is, or no tree is stored.
    [[nodiscard]] static QByteArray EntityTag();
    // The stored tree, or null when nothing (or nothing readable) is stored: unlike
    // Countries(), an empty stored tree and no tree at all differ here.
    [[nodiscard]] static valueObjects::CountryTree StoredCountries();

    // The names of the entries in the store.
    static constexpr const char *EntryName = "BirdData";
    static constexpr const char *TagEntryName = "BirdDataTag";

private:
    static platform::LocalSharedStore &OfflineStore();
    // Sets the entries in memory (unless this very tree and tag are stored already).
    static void hold(platform::LocalSharedStore &store, const valueObjects::CountryTree &tree,
                     const QByteArray &entityTag, std::shared_ptr<const std::string> answerBytes);
};

} // namespace model::proxy

#pragma once

#include "valueObjects/RecordTypes.h"

#include "localstore/TreePieces.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QObject;

namespace platform {
class LocalSharedStore;
}

namespace services::tarvelo {
struct TreeIntakeResult;
}

namespace model::proxy {

// The country tree of the offline store (entry BirdData of the store named by the
// application identifier), with the server's entity tag of that tree beside it. Every read
// goes to the store; this class keeps no copy.
//
// The device keeps the tree in pieces: BirdData holds an index of the countries, each with
// the pieces of its sites (a site's head and its comments apart), so a change writes only the
// sites it touches and a start reads only what is shown. A store written as one JSON entry
// (the earlier form) is still read, and is replaced by pieces at the next synchronisation.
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
    // headless tool reports it. `answerBytes`, when given, is the tree's JSON exactly as the
    // server sent it, split into pieces as it is rather than written out again from the records.
    static bool setCountries(valueObjects::CountryTree tree, const QByteArray &entityTag = {},
                             std::shared_ptr<const std::string> answerBytes = {});
    // The same steps with the device write and the audit's walk on the background thread, so
    // the UI thread never waits for them: the tree is held (and read back) at once; `done`
    // runs on the receiver's thread once the audit's entries are queued, with whether the
    // device copy was written. Nothing runs when the receiver is gone by then.
    static void setCountriesInBackground(valueObjects::CountryTree tree, const QByteArray &entityTag,
                                         std::shared_ptr<const std::string> answerBytes, QObject *receiver,
                                         std::function<void(bool written)> done);
    // The tree an answer taken in piece by piece stands for (see TreeIntake), reading its
    // pieces from the store as they are asked for. Null when the index cannot be read.
    [[nodiscard]] static valueObjects::CountryTree TreeOf(const platform::TreeIndex &index);
    // Holds that tree with its tag at once; its index goes to the device and the audit's
    // findings to the log in the background, then `done` runs as above. The tree and tag
    // held already are not written again.
    static void commitInBackground(valueObjects::CountryTree tree, const services::tarvelo::TreeIntakeResult &intake,
                                   const QByteArray &entityTag, QObject *receiver, std::function<void(bool written)> done);

    // Opens the offline store with its file read on the background thread; `done` then runs on
    // the receiver's thread. Later reads find it open.
    static void openInBackground(QObject *receiver, std::function<void()> done);
    // StoredCountries() with anything heavy read on the background thread; `done` gets the
    // tree (null when none is stored or readable) on the receiver's thread.
    static void readStoredInBackground(QObject *receiver, std::function<void(valueObjects::CountryTree)> done);

    // The entity tag stored with the tree; empty when none is, or no tree is stored, or the
    // tree is of the single-entry form (so the next synchronisation fetches it whole).
    [[nodiscard]] static QByteArray EntityTag();
    // The stored tree, or null when nothing (or nothing readable) is stored: unlike
    // Countries(), an empty stored tree and no tree at all differ here.
    [[nodiscard]] static valueObjects::CountryTree StoredCountries();
    // The pieces the stored tree is made of; nothing when no tree is stored in pieces.
    [[nodiscard]] static std::optional<platform::TreeIndex> StoredIndex();
    // The store itself, for the work that takes a tree in piece by piece.
    [[nodiscard]] static std::shared_ptr<platform::LocalSharedStore> SharedStore();

    // The names of the entries in the store.
    static constexpr const char *EntryName = "BirdData";
    static constexpr const char *TagEntryName = "BirdDataTag";

private:
    static platform::LocalSharedStore &OfflineStore();
    static void hold(const valueObjects::CountryTree &tree, const services::tarvelo::TreeIntakeResult *intake,
                     const QByteArray &entityTag);
};

} // namespace model::proxy

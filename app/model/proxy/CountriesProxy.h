#pragma once

#include "valueObjects/RecordTypes.h"

namespace platform {
class LocalSharedStore;
}

namespace model::proxy {

// The country tree of the offline store (entry BirdData of the store named by the
// application identifier). Every read goes to the store; this class keeps no copy.
class CountriesProxy
{
public:
    CountriesProxy() = delete;

    // The stored tree: within a run the very list last assigned, after a restart the tree the
    // device kept. Never null: a new empty list when nothing (or nothing readable) is stored.
    [[nodiscard]] static valueObjects::CountryTree Countries();
    // Stores the tree (null clears the entry), writes the store to the device at once, then
    // audits the tree into the diagnostic log. Returns when the audit's entries are queued,
    // telling whether the device copy was written; the app goes on either way (the tree is
    // held for the run), the headless tool reports it.
    static bool setCountries(valueObjects::CountryTree tree);

    // The name of the entry in the store.
    static constexpr const char *EntryName = "BirdData";

private:
    static platform::LocalSharedStore &OfflineStore();
};

} // namespace model::proxy

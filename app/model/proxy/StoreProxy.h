#pragma once

#include "valueObjects/StoreItem.h"

namespace platform {
class LocalSharedStore;
}

namespace model::proxy {

class StoreItemsCall;
struct StoreProxyTestAccess;

// The store items of the offline store (entry StoreData of the store named by the
// application identifier). Only the receipt of an accepted store-items answer writes them.
class StoreProxy
{
public:
    StoreProxy() = delete;

    // The stored items: within a run the very list last received, after a restart the list
    // the device kept. Never null: a new empty list when nothing (or nothing readable) is stored.
    [[nodiscard]] static valueObjects::StoreItemListPtr StoreItems();

    // Asks the remoting gateway for the store items; an accepted answer is stored at once.
    // Returns at once.
    static void GetStoreItems();

    // The name of the entry in the store.
    static constexpr const char *EntryName = "StoreData";

private:
    // The store-items remoting call hands an accepted answer's items (all of them, in answer
    // order) over here; nothing else may write StoreData.
    friend class StoreItemsCall;
    friend struct StoreProxyTestAccess;

    // Stores the items as a new list and writes the store to the device at once.
    static void ReceiveStoreItems(valueObjects::StoreItemList items);
    static platform::LocalSharedStore &OfflineStore();
};

} // namespace model::proxy

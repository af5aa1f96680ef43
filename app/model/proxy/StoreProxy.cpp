/*
 * Reads and replaces the StoreData entry of the offline store, with StoreItemsJson as its form on
 * the device.
 */
#include "model/proxy/StoreProxy.h"

#include "model/GlobalSettings.h"
#include "model/proxy/StoreItemsJson.h"

#include "localstore/LocalSharedStore.h"

namespace model::proxy {

namespace {
const QString entry = QString::fromLatin1(StoreProxy::EntryName);
}

platform::LocalSharedStore &StoreProxy::OfflineStore()
{
    return platform::LocalSharedStore::open(GlobalSettings::ApplicationID());
}

valueObjects::StoreItemListPtr StoreProxy::StoreItems()
{
    const valueObjects::StoreItemListPtr items = OfflineStore().read<valueObjects::StoreItemListPtr>(
        entry, QStringLiteral("tarvelo: the stored store items in %1 cannot be read (%2); they count as empty"),
        [](const std::string &bytes, QString &error) { return StoreItemsJson::read(bytes, &error); });
    // Each call without a readable entry makes its own empty list, so what a caller adds to it is
    // not stored.
    return items ? items : std::make_shared<valueObjects::StoreItemList>();
}

void StoreProxy::ReceiveStoreItems(valueObjects::StoreItemList items)
{
    // The items are moved into the list first; the object and the JSON given to set() must both
    // come from `list`, as `items` is spent by then.
    auto list = std::make_shared<valueObjects::StoreItemList>(std::move(items));
    platform::LocalSharedStore &store = OfflineStore();
    store.set(entry, list, StoreItemsJson::write(*list));
    // A failed write keeps the items in memory for this run and says so on standard error.
    store.flush();
}

} // namespace model::proxy

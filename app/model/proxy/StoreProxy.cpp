#include "StoreProxy.h"

#include "StoreItemsJson.h"
#include "localstore/LocalSharedStore.h"
#include "model/GlobalSettings.h"

#include <QDebug>

#include <any>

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
    platform::LocalSharedStore &store = OfflineStore();
    if (const auto *held = std::any_cast<valueObjects::StoreItemListPtr>(&store.value(entry)); held && *held)
        return *held;
    if (const std::string *bytes = store.storedBytes(entry)) {
        QString error;
        if (valueObjects::StoreItemListPtr items = StoreItemsJson::read(*bytes, &error)) {
            store.adopt(entry, items);
            return items;
        }
        qWarning().noquote() << QStringLiteral("tarvelo: the stored store items in %1 cannot be read (%2); they count as empty")
                                    .arg(store.filePath(), error);
        store.discardStoredBytes(entry);
    }
    return std::make_shared<valueObjects::StoreItemList>();
}

void StoreProxy::ReceiveStoreItems(valueObjects::StoreItemList items)
{
    auto list = std::make_shared<valueObjects::StoreItemList>(std::move(items));
    platform::LocalSharedStore &store = OfflineStore();
    store.set(entry, list, StoreItemsJson::write(*list));
    // A failed write keeps the items in memory for this run and says so on standard error.
    store.flush();
}

} // namespace model::proxy

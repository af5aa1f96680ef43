#pragma once

#include "model/proxy/StoreProxy.h"

namespace model::proxy {
// Stands in for the store-items call, the only writer of StoreData.
struct StoreProxyTestAccess {
    static void receive(valueObjects::StoreItemList items) { StoreProxy::ReceiveStoreItems(std::move(items)); }
};
} // namespace model::proxy

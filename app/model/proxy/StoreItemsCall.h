#pragma once

#include "amf/Value.h"

class QNetworkAccessManager;

namespace model::proxy {

// The store-items remoting call: sends "store.getStoreItems" over a new connection and hands
// an accepted answer, every element of it, to the offline store.
class StoreItemsCall
{
public:
    StoreItemsCall() = delete;

    // Returns at once; the answer arrives later on the event loop.
    static void send(QNetworkAccessManager *network = nullptr);

    // An answer whose first element carries "VALID" replaces the stored items; any other
    // answer leaves them as they are.
    static void receive(const amf::Value &answer);
};

} // namespace model::proxy

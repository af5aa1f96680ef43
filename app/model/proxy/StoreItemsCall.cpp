#include "model/proxy/StoreItemsCall.h"

#include "model/GatewayArguments.h"
#include "model/GlobalSettings.h"
#include "model/RemotingAnswer.h"
#include "model/proxy/StoreProxy.h"

#include "remoting/RemotingConnection.h"

#include <QUrl>

namespace model::proxy {

void StoreItemsCall::send(QNetworkAccessManager *network)
{
    // The connection frees itself when the call has ended. A failed call, a failure answer,
    // status reports and I/O errors leave the stored items as they are.
    auto *connection = new RemotingConnection(network);
    QObject::connect(connection, &RemotingConnection::ioErrorReported, connection, [](const QString &) {});
    QObject::connect(connection, &RemotingConnection::statusReported, connection, [](const QString &) {});
    connection->connectTo(QUrl(GlobalSettings::ApiServer()));
    connection->call(QString::fromLatin1(GatewayArguments::StoreItemsCall), GatewayArguments::storeItems(),
                     &StoreItemsCall::receive, [](const amf::Value &) {});
}

void StoreItemsCall::receive(const amf::Value &answer)
{
    if (RemotingAnswer::isAccepted(answer))
        StoreProxy::ReceiveStoreItems(RemotingAnswer::storeItems(answer));
}

void StoreProxy::GetStoreItems() { StoreItemsCall::send(); }

} // namespace model::proxy

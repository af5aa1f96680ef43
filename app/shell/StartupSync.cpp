#include "StartupSync.h"

#include "model/GlobalSettings.h"
#include "model/proxy/CountriesProxy.h"

namespace shell {

struct StartupSync::Service {};

StartupSync::StartupSync(QObject *parent) : QObject(parent) {}
StartupSync::~StartupSync() = default;

void StartupSync::setFirstTabSelected(bool selected)
{
    if (selected == m_firstTabSelected)
        return;
    m_firstTabSelected = selected;
    emit firstTabSelectedChanged();
}

void StartupSync::setStatus(const QString &status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged();
}

void StartupSync::go()
{
    if (m_started)
        return;
    m_started = true;
    getCountries(model::GlobalSettings::UserID(), model::GlobalSettings::SessionID());
}

void StartupSync::getCountries(const QString &, const QString &)
{
    // The data service is wired in with its own change; until then a start counts as offline.
    QMetaObject::invokeMethod(this, [this] { FaultHandler(); }, Qt::QueuedConnection);
}

void StartupSync::ResultHandler() {}

void StartupSync::FaultHandler()
{
    setStatus(QStringLiteral("failed"));
    if (!m_firstTabSelected)
        return;
    const bool nothingStored = model::proxy::CountriesProxy::Countries()->isEmpty();
    emit firstTabStateRequested(nothingStored ? QStringLiteral("NoData") : QStringLiteral("About"));
}

void StartupSync::requestStoreItems() { ++m_storeItemsRequests; emit storeItemsRequestsChanged(); }

} // namespace shell

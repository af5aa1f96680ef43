#include "StartupSync.h"

#include "model/GlobalSettings.h"
#include "model/proxy/CountriesProxy.h"
#include "model/proxy/StoreProxy.h"
#include "services/tarvelo/CallResponder.h"
#include "services/tarvelo/Tarvelo.h"
#include "valueObjects/RecordTypes.h"

namespace shell {

StartupSync::StartupSync(QObject *parent)
    : QObject(parent),
      m_service(std::make_unique<services::tarvelo::Tarvelo>()),
      m_getCountriesResult(std::make_unique<services::tarvelo::CallResponder>())
{
}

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
        return; // one start-up call per run
    m_started = true;
    m_resultConnection = connect(m_service.get(), &services::tarvelo::Tarvelo::result, this, [this] { ResultHandler(); });
    m_faultConnection = connect(m_service.get(), &services::tarvelo::Tarvelo::fault, this, [this] { FaultHandler(); });
    getCountries(model::GlobalSettings::UserID(), model::GlobalSettings::SessionID());
}

void StartupSync::getCountries(const QString &id, const QString &sessionId)
{
    m_getCountriesResult->setToken(m_service->getCountries(id, sessionId));
}

void StartupSync::ResultHandler()
{
    disconnect(m_resultConnection);
    // The answer as received; nothing (a null tree) clears the stored one.
    model::proxy::CountriesProxy::setCountries(m_getCountriesResult->lastResult().value<valueObjects::CountryTree>());
    setStatus(QStringLiteral("answered"));
    if (!m_firstTabSelected)
        return;
    emit firstTabStateRequested(QStringLiteral("About"));
    requestStoreItems();
}

void StartupSync::FaultHandler()
{
    disconnect(m_faultConnection);
    setStatus(QStringLiteral("failed"));
    if (!m_firstTabSelected)
        return;
    const bool nothingStored = model::proxy::CountriesProxy::Countries()->isEmpty();
    emit firstTabStateRequested(nothingStored ? QStringLiteral("NoData") : QStringLiteral("About"));
}

void StartupSync::requestStoreItems()
{
    ++m_storeItemsRequests;
    emit storeItemsRequestsChanged();
    model::proxy::StoreProxy::GetStoreItems();
}

} // namespace shell

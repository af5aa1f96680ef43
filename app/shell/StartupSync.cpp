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
    // The store's file is read in the background first: the request asks for the tree only
    // if it differs from the stored one.
    model::proxy::CountriesProxy::openInBackground(
        this, [this, id = model::GlobalSettings::UserID(), session = model::GlobalSettings::SessionID()] {
            getCountries(id, session);
        });
}

void StartupSync::getCountries(const QString &id, const QString &sessionId)
{
    m_getCountriesResult->setToken(m_service->getCountries(id, sessionId));
}

void StartupSync::ResultHandler()
{
    disconnect(m_resultConnection);
    // The answer as received; nothing (a null tree) clears the stored one.
    const services::tarvelo::AsyncTokenPtr &token = m_getCountriesResult->token();
    // The store writes and audits in the background; start-up goes on once the audit's
    // entries are queued, as it would after a synchronous assignment.
    model::proxy::CountriesProxy::setCountriesInBackground(
        m_getCountriesResult->lastResult().value<valueObjects::CountryTree>(), token ? token->entityTag() : QByteArray(),
        token ? token->takeAnswerBytes() : nullptr, this, [this](bool) {
            setStatus(QStringLiteral("answered"));
            if (!m_firstTabSelected)
                return;
            emit firstTabStateRequested(QStringLiteral("About"));
            requestStoreItems();
        });
}

void StartupSync::FaultHandler()
{
    disconnect(m_faultConnection);
    // The stored tree is decoded in the background, and is then held for the screens.
    model::proxy::CountriesProxy::readStoredInBackground(this, [this](valueObjects::CountryTree stored) {
        setStatus(QStringLiteral("failed"));
        if (!m_firstTabSelected)
            return;
        const bool nothingStored = !stored || stored->isEmpty();
        emit firstTabStateRequested(nothingStored ? QStringLiteral("NoData") : QStringLiteral("About"));
    });
}

void StartupSync::requestStoreItems()
{
    ++m_storeItemsRequests;
    emit storeItemsRequestsChanged();
    model::proxy::StoreProxy::GetStoreItems();
}

} // namespace shell

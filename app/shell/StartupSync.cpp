#include "StartupSync.h"

#include "model/GlobalSettings.h"
#include "model/proxy/CountriesProxy.h"
#include "model/proxy/StoreProxy.h"
#include "model/TreeRefresh.h"
#include "valueObjects/RecordTypes.h"

namespace shell {

StartupSync::StartupSync(QObject *parent)
    : QObject(parent), m_refresh(std::make_unique<model::TreeRefresh>())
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
    m_resultConnection = connect(m_refresh.get(), &model::TreeRefresh::answered, this, [this] { ResultHandler(); });
    m_faultConnection = connect(m_refresh.get(), &model::TreeRefresh::failed, this, [this] { FaultHandler(); });
    // The store's file is read in the background first: the request asks for the tree only
    // if it differs from the stored one.
    model::proxy::CountriesProxy::openInBackground(
        this, [this, id = model::GlobalSettings::UserID(), session = model::GlobalSettings::SessionID()] {
            getCountries(id, session);
        });
}

void StartupSync::getCountries(const QString &id, const QString &sessionId)
{
    m_refresh->start(id, sessionId);
}

void StartupSync::ResultHandler()
{
    disconnect(m_resultConnection);
    // The refresh has held the answer, written it behind and audited it, as the assignment of
    // the tree does; start-up goes on from here.
    setStatus(QStringLiteral("answered"));
    if (!m_firstTabSelected)
        return;
    emit firstTabStateRequested(QStringLiteral("About"));
    requestStoreItems();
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

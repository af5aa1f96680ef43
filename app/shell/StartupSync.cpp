#include "shell/StartupSync.h"

#include "flows/OutboxSender.h"
#include "flows/TreeRefresh.h"
#include "model/GlobalSettings.h"
#include "model/proxy/CountriesProxy.h"
#include "model/proxy/StoreProxy.h"
#include "valueObjects/RecordTypes.h"


#include <algorithm>

namespace shell {

namespace {

model::RetryPause::Bounds &retryPauses()
{
    static model::RetryPause::Bounds pauses{std::chrono::seconds(5), std::chrono::minutes(1)};
    return pauses;
}

} // namespace

StartupSync::StartupSync(QObject *parent)
    : QObject(parent), m_refresh(std::make_unique<flows::TreeRefresh>()), m_retry(retryPauses())
{
    // After the pause, or at once when the network comes back, a request goes out again while
    // nothing was ever stored and none is on its way.
    auto sendAgain = [this] {
        if (m_retryOffered && !m_asking)
            send();
    };
    connect(&m_retry, &model::RetryPause::elapsed, this, sendAgain);
    connect(&m_retry, &model::RetryPause::online, this, sendAgain);
}

StartupSync::~StartupSync() = default;

void StartupSync::setRetryPauses(std::chrono::milliseconds first, std::chrono::milliseconds longest)
{
    retryPauses() = model::RetryPause::bounded(first, longest);
}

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

void StartupSync::setRetryOffered(bool offered)
{
    if (offered == m_retryOffered)
        return;
    m_retryOffered = offered;
    emit retryOfferedChanged();
}

void StartupSync::go()
{
    if (m_started)
        return; // one start-up synchronisation per run
    m_started = true;
    m_retry.beginAnew();
    // The store's file is read in the background first: the request asks for the tree only
    // if it differs from the stored one, and a stored tree is shown without waiting for it.
    model::proxy::CountriesProxy::openInBackground(this, [this] {
        send();
        showStoredTree();
        // What was entered and not yet sent goes out when the server can be reached.
        flows::OutboxSender::instance().start();
    });
}

void StartupSync::showStoredTree()
{
    model::proxy::CountriesProxy::readStoredInBackground(this, [this](valueObjects::CountryTree stored) {
        if (!stored || stored->isEmpty() || m_storedShown || m_status != QLatin1String("pending"))
            return;
        m_storedShown = true;
        if (m_firstTabSelected)
            emit firstTabStateRequested(QStringLiteral("About"));
    });
}

void StartupSync::send()
{
    m_retry.stop();
    m_asking = true;
    disconnect(m_resultConnection);
    disconnect(m_faultConnection);
    if (m_refresh)
        m_refresh.release()->deleteLater(); // it may be the sender of the signal that led here
    m_refresh = std::make_unique<flows::TreeRefresh>();
    m_resultConnection = connect(m_refresh.get(), &flows::TreeRefresh::answered, this, [this] { ResultHandler(); });
    m_faultConnection = connect(m_refresh.get(), &flows::TreeRefresh::failed, this, [this] { FaultHandler(); });
    getCountries(model::GlobalSettings::UserID(), model::GlobalSettings::SessionID());
}

void StartupSync::getCountries(const QString &id, const QString &sessionId) { m_refresh->start(id, sessionId); }

void StartupSync::tryAgain()
{
    if (!m_started || m_status == QLatin1String("pending"))
        return;
    setStatus(QStringLiteral("pending"));
    if (m_firstTabSelected)
        emit firstTabStateRequested(QStringLiteral("AboutData"));
    // A request sent by itself may be on its way already: its outcome is the one awaited.
    if (!m_asking)
        send();
}

void StartupSync::ResultHandler()
{
    disconnect(m_resultConnection);
    m_asking = false;
    // The refresh has held the answer, written it behind and audited it, as the assignment of
    // the tree does; start-up goes on from here.
    m_retry.stop();
    setRetryOffered(false);
    setStatus(QStringLiteral("answered"));
    if (!m_firstTabSelected)
        return;
    emit firstTabStateRequested(QStringLiteral("About"));
    if (m_storeItemsRequests == 0)
        requestStoreItems();
}

void StartupSync::FaultHandler()
{
    disconnect(m_faultConnection);
    m_asking = false;
    // The stored tree, if any, is read in the background and held for the screens.
    model::proxy::CountriesProxy::readStoredInBackground(this, [this](valueObjects::CountryTree stored) {
        setStatus(QStringLiteral("failed"));
        const bool nothingStored = !stored || stored->isEmpty();
        // With a stored tree the app goes on with it; with none, it keeps trying.
        setRetryOffered(nothingStored);
        if (nothingStored)
            retryLater();
        if (!m_firstTabSelected)
            return;
        emit firstTabStateRequested(nothingStored ? QStringLiteral("NoData") : QStringLiteral("About"));
    });
}

void StartupSync::retryLater()
{
    m_retry.watchTheNetwork();
    m_retry.afterFailure();
}

void StartupSync::requestStoreItems()
{
    ++m_storeItemsRequests;
    emit storeItemsRequestsChanged();
    model::proxy::StoreProxy::GetStoreItems();
}

} // namespace shell

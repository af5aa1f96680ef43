/*
 * Fetches the country tree once per object and lets only one object run at a time, through a queue
 * shared by the whole process. start() joins the queue and sends at once if it is first. The
 * service's signal then leads to resultHandler() or faultHandler(), which emit the outcome and
 * call end() to leave the queue and wake the next refresh. Destroying a refresh early hands the
 * turn on in the same way.
 */
#include "flows/TreeRefresh.h"

#include "model/GlobalSettings.h"
#include "model/proxy/CountriesProxy.h"
#include "model/proxy/HeldCountries.h"

#include "services/tarvelo/CallResponder.h"
#include "services/tarvelo/Tarvelo.h"

#include <QList>

namespace flows {

namespace {

// The refreshes started and not yet ended, the first one running. Never destroyed: a
// refresh owned by an object of static storage (the outbox's sender) goes at exit, and may
// go after a list destroyed at exit would.
QList<QPointer<TreeRefresh>> &queue()
{
    static auto *refreshes = new QList<QPointer<TreeRefresh>>;
    return *refreshes;
}

} // namespace

TreeRefresh::TreeRefresh(QObject *parent, QNetworkAccessManager *network) : QObject(parent), m_network(network) {}

TreeRefresh::~TreeRefresh()
{
    // A refresh that goes away lets the next one run.
    const bool wasRunning = !queue().isEmpty() && queue().first() == this;
    // ~QObject has not run yet, so the QPointer to this object is not null and must be removed by
    // address; the nulls are refreshes already gone.
    queue().removeAll(this);
    queue().removeAll(nullptr);
    if (m_service) {
        disconnect(m_resultConnection);
        disconnect(m_faultConnection);
        m_service.release()->deleteLater();
    }
    // Only the running refresh hands on the turn. If one still in line did so, the first would be
    // made to send twice.
    if (wasRunning && !queue().isEmpty())
        QMetaObject::invokeMethod(queue().first(), &TreeRefresh::send, Qt::QueuedConnection);
}

void TreeRefresh::start() { start(model::GlobalSettings::UserID(), model::GlobalSettings::SessionID()); }

void TreeRefresh::start(const QString &userId, const QString &sessionId)
{
    if (m_queued)
        return;
    // Never reset, so an object refreshes once and further calls to start() are ignored.
    m_queued = true;
    m_userId = userId;
    m_sessionId = sessionId;
    // A destroyed refresh left at the front would otherwise keep this one from being first.
    queue().removeAll(nullptr);
    queue().append(this);
    if (queue().first() == this)
        send();
}

void TreeRefresh::send()
{
    m_service = std::make_unique<services::tarvelo::Tarvelo>(m_network);
    m_service->setHeldTree(std::make_shared<model::proxy::HeldCountries>());
    m_getCountriesResult = std::make_unique<services::tarvelo::CallResponder>();
    m_resultConnection = connect(m_service.get(), &services::tarvelo::Tarvelo::result, this, [this] { resultHandler(); });
    m_faultConnection = connect(m_service.get(), &services::tarvelo::Tarvelo::fault, this,
                                [this](const services::tarvelo::Fault &fault) { faultHandler(fault); });
    m_getCountriesResult->setToken(m_service->getCountries(m_userId, m_sessionId));
}

void TreeRefresh::resultHandler()
{
    // Both connections are cut, so one request leads to one outcome.
    disconnect(m_resultConnection);
    disconnect(m_faultConnection);
    const services::tarvelo::AsyncTokenPtr token = m_getCountriesResult->token();
    const std::shared_ptr<model::TreeIntakeResult> intake = token ? token->intake() : nullptr;
    m_tree = m_getCountriesResult->lastResult().value<valueObjects::CountryTree>();
    // An answer without an intake or a tree is reported as a fault, so a listener to failed()
    // finds the reason in fault().
    if (!intake || !m_tree) {
        m_fault = {services::tarvelo::Fault::Kind::Undecodable, QStringLiteral("getCountries"), 0,
                   QStringLiteral("getCountries: the answer holds no country tree")};
        emit failed();
        end();
        return;
    }
    m_counts = intake->counts;
    m_kind = intake->kind;
    // Held at once; the device write and the log run in the background.
    model::proxy::CountriesProxy::commitInBackground(m_tree, *intake, token->entityTag(), this, [this](bool written) {
        // The refresh keeps its place at the front until this runs, so the next one starts after
        // the commit has reported back. answered() is emitted whether or not the write worked.
        m_written = written;
        emit answered();
        end();
    });
}

void TreeRefresh::faultHandler(const services::tarvelo::Fault &fault)
{
    disconnect(m_resultConnection);
    disconnect(m_faultConnection);
    m_fault = fault;
    emit failed();
    end();
}

void TreeRefresh::end()
{
    // Deleted later because end() can be reached from one of the service's own signals.
    if (m_service)
        m_service.release()->deleteLater();
    m_getCountriesResult.reset();
    const bool wasRunning = !queue().isEmpty() && queue().first() == this;
    queue().removeAll(this);
    queue().removeAll(nullptr);
    if (wasRunning && !queue().isEmpty())
        QMetaObject::invokeMethod(queue().first(), &TreeRefresh::send, Qt::QueuedConnection);
}

} // namespace flows

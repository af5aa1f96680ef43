/*
 * Sends outbox entries one call at a time. sendNext() picks the first waiting entry that is not
 * held, and m_inFlight names it until its outcome is settled. Acceptance removes the entry,
 * refreshes the tree and shares it before the next one goes; a refusal marks it and moves on; a
 * failed call leaves it waiting and starts a pause. Triggers such as changed(), release() and the
 * end of a pause all lead to sendNext(), whose guard keeps two calls from overlapping.
 */
#include "flows/OutboxSender.h"

#include "flows/FormSummaries.h"
#include "flows/TreeRefresh.h"
#include "model/GlobalSettings.h"
#include "model/RemotingAnswer.h"
#include "model/proxy/CountriesProxy.h"
#include "model/proxy/FBProxy.h"
#include "model/proxy/UserProxy.h"
#include "valueObjects/Countries.h"
#include "valueObjects/Sites.h"

#include "remoting/RemotingConnection.h"

#include <QPointer>
#include <QUrl>

#include <algorithm>

namespace flows {

namespace {

model::RetryPause::Bounds &pauses()
{
    // Doubling between these bounds gives pauses of 5, 10, 20, 40, 80 and 160 seconds, then 300
    // from there on.
    static model::RetryPause::Bounds p{std::chrono::seconds(5), std::chrono::minutes(5)};
    return p;
}

// Shares an accepted entry as its switches said, when a token is held; without one the entry
// is listed but not posted (nobody is there to log in).
void share(const OutboxEntry &entry)
{
    const std::optional<QString> &token = model::proxy::UserProxy::Token();
    if (!token || token->isEmpty())
        return;
    const valueObjects::CountryTree tree = model::proxy::CountriesProxy::Countries();
    if (entry.kind == OutboxEntry::Kind::Site) {
        if (!entry.postToOwnFeed && !entry.postToPage)
            return;
        // The position is checked against the tree as it is now; one past its end gives a null
        // country instead of an access out of range.
        const valueObjects::CountriesPtr country =
            entry.countryPosition < int(tree->size()) ? tree->at(std::size_t(entry.countryPosition)) : nullptr;
        model::proxy::FBProxy::setSite(FormSummaries::site(entry.site, country));
        model::proxy::FBProxy::SendSiteInfo(entry.postToOwnFeed, entry.postToPage);
        return;
    }
    // As the form does: only the own feed switch starts posting a sighting.
    if (!entry.postToOwnFeed)
        return;
    valueObjects::SitesPtr site;
    // The site stays null when the entry has no index or the tree no longer lists it. The search
    // runs to the end, so the last match would win.
    for (const valueObjects::CountriesPtr &c : *tree)
        if (c && c->sites())
            for (const valueObjects::SitesPtr &s : *c->sites())
                if (s && entry.siteIndex && s->index().toString() == *entry.siteIndex)
                    site = s;
    model::proxy::FBProxy::setInfo(FormSummaries::information(entry.comment, site, tree));
    model::proxy::FBProxy::SendInfo(entry.postToOwnFeed, entry.postToPage);
}

QString refusalOf(const amf::Value &answer)
{
    const std::optional<std::string> status = model::RemotingAnswer::sessionStatus(answer);
    return status ? QStringLiteral("the server refused it (%1)").arg(QString::fromStdString(*status))
                  : QStringLiteral("the server refused it");
}

} // namespace

OutboxSender &OutboxSender::instance()
{
    static OutboxSender sender;
    return sender;
}

OutboxSender::OutboxSender() : m_pause(pauses())
{
    connect(&m_pause, &model::RetryPause::elapsed, this, [this] { sendNext(); });
    connect(&m_pause, &model::RetryPause::online, this, &OutboxSender::sendSoon);
    // Queued because changed() comes from inside Outbox::save(), while the caller is still at
    // work. New entries do not cut a running pause short.
    connect(&Outbox::instance(), &Outbox::changed, this, [this] {
        if (m_started && m_inFlight.isEmpty() && !m_pause.isActive())
            QMetaObject::invokeMethod(this, &OutboxSender::sendNext, Qt::QueuedConnection);
    });
}

void OutboxSender::setPauses(std::chrono::milliseconds first, std::chrono::milliseconds longest)
{
    pauses() = model::RetryPause::bounded(first, longest);
}

void OutboxSender::start(QNetworkAccessManager *network)
{
    // Taken over even when already started, so a second start() just changes the network object
    // used by later calls.
    m_network = network;
    if (m_started)
        return;
    m_started = true;
    m_pause.beginAnew();
    m_pause.watchTheNetwork();
    sendNext();
}

void OutboxSender::stop()
{
    // m_inFlight is left alone, so the answer to a call under way is still handled; the sendNext()
    // after it then returns at once.
    m_started = false;
    m_pause.stop();
}

void OutboxSender::sendSoon()
{
    if (!m_started)
        return;
    m_pause.stop();
    m_pause.beginAnew();
    // With a call under way only the pause is reset, and the outcome of that call decides what
    // follows.
    if (m_inFlight.isEmpty())
        sendNext();
}

// A held entry is skipped, not waited for, so entries made after it can go out first. Holds live
// in memory only.
void OutboxSender::hold(const QString &clientId) { m_held.insert(clientId); }

void OutboxSender::release(const QString &clientId)
{
    m_held.erase(clientId);
    if (m_started && m_inFlight.isEmpty() && !m_pause.isActive())
        QMetaObject::invokeMethod(this, &OutboxSender::sendNext, Qt::QueuedConnection);
}

void OutboxSender::sendAgain(const QString &clientId)
{
    Outbox::instance().markWaiting(clientId);
    sendSoon();
}

void OutboxSender::discard(const QString &clientId)
{
    if (clientId == m_inFlight)
        return; // its answer decides
    Outbox::instance().remove(clientId);
}

void OutboxSender::sendNext()
{
    if (!m_started || !m_inFlight.isEmpty())
        return;
    std::optional<OutboxEntry> next;
    for (const OutboxEntry &e : Outbox::instance().entries())
        if (e.state == OutboxEntry::State::Waiting && !m_held.count(e.clientId)) {
            next = e;
            break;
        }
    if (!next)
        return;
    // Set before the call is made, so that a changed() or release() from here on finds the sender
    // busy.
    m_inFlight = next->clientId;
    // A new connection for every call; it frees itself when the call has ended.
    auto *connection = new RemotingConnection(m_network);
    // The answer callbacks are not tied to this object's lifetime as a connect() with a context
    // is, so they check this pointer first.
    QPointer<OutboxSender> self(this);
    const OutboxEntry entry = *next;
    connect(connection, &RemotingConnection::statusReported, this, [this](const QString &code) {
        if (code == RemotingConnection::CallFailed)
            failed();
    });
    connection->connectTo(QUrl(model::GlobalSettings::Server()));
    connection->call(
        QString::fromLatin1(entry.method()), entry.argument(),
        [self, entry](const amf::Value &answer) {
            if (!self)
                return;
            if (model::RemotingAnswer::isAccepted(answer)) {
                self->accepted(entry);
                return;
            }
            // Cleared before markRefused() so that the sendNext() below can pass its guard. The
            // changed() in between may queue another sendNext(), which does nothing if a call is
            // then under way.
            self->m_inFlight.clear();
            Outbox::instance().markRefused(entry.clientId, refusalOf(answer));
            self->sendNext();
        },
        [self, entry](const amf::Value &) {
            if (!self)
                return;
            self->m_inFlight.clear();
            Outbox::instance().markRefused(entry.clientId, QStringLiteral("the server could not take it"));
            self->sendNext();
        });
}

void OutboxSender::accepted(const OutboxEntry &entry)
{
    m_pause.beginAnew();
    Outbox::instance().remove(entry.clientId);
    // The next entry goes out once this one is listed: they reach the server in order.
    auto *refresh = new TreeRefresh(this, m_network);
    // Until this runs m_inFlight still names the entry, though it has left the outbox, so the
    // changed() from remove() starts no other call.
    auto landed = [this, refresh, entry] {
        refresh->deleteLater();
        share(entry);
        m_inFlight.clear();
        emit delivered(entry.clientId);
        sendNext();
    };
    connect(refresh, &TreeRefresh::answered, this, landed);
    // A failed refresh lands the same way, or the remaining entries would never be sent.
    connect(refresh, &TreeRefresh::failed, this, landed);
    refresh->start();
}

void OutboxSender::failed()
{
    // A second failure report for the same call finds this empty and does not lengthen the pause.
    if (m_inFlight.isEmpty())
        return;
    // The entry stays waiting: no answer is no refusal. Sent again after a pause that grows.
    m_inFlight.clear();
    m_pause.afterFailure();
}

} // namespace flows

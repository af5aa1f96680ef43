#include "flows/FormSubmission.h"

#include "flows/OutboxSender.h"
#include "flows/TreeRefresh.h"
#include "model/GlobalSettings.h"
#include "model/RemotingAnswer.h"
#include "model/proxy/UserProxy.h"

#include "remoting/RemotingConnection.h"

#include <QUrl>

namespace flows {

using model::proxy::UserProxy;

FormSubmission::FormSubmission(const FormRules &rules, OutboxEntry entry, std::function<void()> storeSummary,
                               QObject *form, QString replacing)
    : m_rules(rules), m_entry(std::move(entry)), m_replacing(std::move(replacing)), m_storeSummary(std::move(storeSummary)),
      m_form(form)
{
}

FormSubmission::FormSubmission(const FormRules &rules, amf::Value argument, std::function<void()> storeSummary,
                               QObject *form)
    : m_rules(rules), m_argument(std::move(argument)), m_storeSummary(std::move(storeSummary)), m_form(form)
{
}

FormSubmission::~FormSubmission() = default;

void FormSubmission::start(QNetworkAccessManager *network)
{
    // On the device before the call goes out; the outbox's own sender leaves it to this call.
    const bool kept = !m_argument;
    if (kept) {
        m_entry.postToOwnFeed = UserProxy::AddToStream();
        m_entry.postToPage = UserProxy::AddBirderStream();
        const std::optional<OutboxEntry> earlier = m_replacing.isEmpty() ? std::nullopt : Outbox::instance().entry(m_replacing);
        if (earlier && earlier->state == OutboxEntry::State::Waiting && !OutboxSender::instance().isSending(m_replacing)
            && earlier->sameContent(m_entry)) {
            m_entry.clientId = m_replacing; // the very entry once more: the server creates it once
        } else {
            if (earlier && !OutboxSender::instance().isSending(m_replacing))
                Outbox::instance().remove(m_replacing);
            m_entry.clientId = Outbox::instance().add(m_entry);
        }
        OutboxSender::instance().hold(m_entry.clientId);
    }
    // A new connection for every call; it frees itself when the call has ended.
    auto *connection = new RemotingConnection(network);
    QPointer<FormSubmission> self(this);
    connect(connection, &RemotingConnection::ioErrorReported, this, [this] { emit ioErrorReported(); });
    connect(connection, &RemotingConnection::statusReported, this, [this](const QString &code) {
        emit statusReported(code);
        if (code != RemotingConnection::CallFailed)
            return;
        // No answer is no refusal: the entry waits in the outbox, which sends it later.
        if (!m_argument) {
            OutboxSender::instance().release(m_entry.clientId);
            emit queued();
        }
        finishLater();
    });
    connection->connectTo(QUrl(model::GlobalSettings::Server()));
    connection->call(
        QString::fromLatin1(kept ? m_entry.method() : m_rules.remoteMethod), kept ? m_entry.argument() : *m_argument,
        [self](const amf::Value &answer) {
            if (self)
                self->answerHandler(answer);
        },
        [self](const amf::Value &) {
            if (!self)
                return;
            self->refused(QStringLiteral("the server could not take it"));
            emit self->faultAnswered();
            self->finishLater();
        });
}

void FormSubmission::refused(const QString &reason)
{
    if (m_argument)
        return;
    // With the form still open its error shows and the typed text stays there to be sent
    // again; with the form gone the entry stays in the outbox, marked with why.
    if (m_form)
        Outbox::instance().remove(m_entry.clientId);
    else
        Outbox::instance().markRefused(m_entry.clientId, reason);
    OutboxSender::instance().release(m_entry.clientId);
}

void FormSubmission::answerHandler(const amf::Value &answer)
{
    emit answered(answer);
    if (model::RemotingAnswer::isAccepted(answer)) {
        if (!m_argument) {
            Outbox::instance().remove(m_entry.clientId);
            OutboxSender::instance().release(m_entry.clientId);
        }
        accepted();
        return;
    }
    const std::optional<std::string> status = model::RemotingAnswer::sessionStatus(answer);
    refused(status ? QStringLiteral("the server refused it (%1)").arg(QString::fromStdString(*status))
                   : QStringLiteral("the server refused it"));
    finishLater();
}

void FormSubmission::accepted()
{
    m_storeSummary();
    if (m_rules.shareBeforeRefresh) {
        share();
        requestRefresh();
    } else {
        requestRefresh();
        share();
    }
}

void FormSubmission::share()
{
    if (!m_rules.sharingWanted())
        return;
    const std::optional<QString> &token = UserProxy::Token();
    if (token && !token->isEmpty()) {
        m_rules.post();
        emit closeRequested();
        return;
    }
    // With the form gone there is no screen to come back to after a login: the entry is
    // stored and listed, but not posted.
    if (!m_form)
        return;
    UserProxy::setLoggingIn(true);
    emit loginRequested();
}

void FormSubmission::requestRefresh()
{
    // The changes since the tree held: the new entry is listed as soon as they are applied.
    m_refresh = std::make_unique<TreeRefresh>();
    connect(m_refresh.get(), &TreeRefresh::answered, this, [this] { refreshAnswered(); });
    connect(m_refresh.get(), &TreeRefresh::failed, this, [this] { refreshFailed(); });
    m_refresh->start();
}

void FormSubmission::refreshAnswered()
{
    emit refreshed();
    if (!m_rules.sharingWanted())
        emit closeRequested();
    finishLater();
}

void FormSubmission::refreshFailed()
{
    // The entry exists on the server; the lists show it after the next synchronisation.
    finishLater();
}

void FormSubmission::finishLater()
{
    // The refresh emitted the signal that brought us here: free it from the event loop.
    if (m_refresh)
        m_refresh.release()->deleteLater();
    deleteLater();
}

} // namespace flows

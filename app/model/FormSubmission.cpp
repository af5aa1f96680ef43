#include "FormSubmission.h"

#include "GlobalSettings.h"
#include "RemotingAnswer.h"
#include "model/proxy/UserProxy.h"
#include "TreeRefresh.h"

#include <remoting/RemotingConnection.h>

#include <QUrl>

namespace model {

using proxy::UserProxy;

FormSubmission::FormSubmission(const FormRules &rules, amf::Value argument, std::function<void()> storeSummary,
                               QObject *form)
    : m_rules(rules), m_argument(std::move(argument)), m_storeSummary(std::move(storeSummary)), m_form(form)
{
}

FormSubmission::~FormSubmission() = default;

void FormSubmission::start(QNetworkAccessManager *network)
{
    // A new connection for every call; it frees itself when the call has ended.
    auto *connection = new RemotingConnection(network);
    QPointer<FormSubmission> self(this);
    connect(connection, &RemotingConnection::ioErrorReported, this, [this] { emit ioErrorReported(); });
    connect(connection, &RemotingConnection::statusReported, this, [this](const QString &code) {
        emit statusReported(code);
        if (code == RemotingConnection::CallFailed)
            finishLater();
    });
    connection->connectTo(QUrl(GlobalSettings::Server()));
    connection->call(
        QString::fromLatin1(m_rules.remoteMethod), m_argument,
        [self](const amf::Value &answer) {
            if (self)
                self->answerHandler(answer);
        },
        [self](const amf::Value &) {
            if (!self)
                return;
            emit self->faultAnswered();
            self->finishLater();
        });
}

void FormSubmission::answerHandler(const amf::Value &answer)
{
    emit answered(answer);
    if (RemotingAnswer::isAccepted(answer))
        accepted();
    else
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
        emit closeWanted();
        return;
    }
    // With the form gone there is no screen to come back to after a login: the entry is
    // stored and listed, but not posted.
    if (!m_form)
        return;
    UserProxy::setLoggingIn(true);
    emit loginWanted();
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
        emit closeWanted();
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

} // namespace model

#include "views/FormController.h"

#include "flows/FormSubmission.h"
#include "model/proxy/UserProxy.h"

#include "remoting/RemotingConnection.h"

#include <QGuiApplication>

namespace views {

using model::FormDraft;
using model::SubmissionState;
using model::proxy::UserProxy;

FormController::FormController(const flows::FormRules &rules, views::TabletRule tablets, QStringList fields,
                               QObject *parent)
    : ScreenController(tablets, parent), m_rules(rules), m_fields(std::move(fields))
{
    m_draftWrite.setSingleShot(true);
    m_draftWrite.setInterval(DraftWriteDelayMs);
    connect(&m_draftWrite, &QTimer::timeout, this, [this] { (void)m_draft.write(); });
    // A phone suspends or ends an app in the background without notice: what was typed goes
    // out as the app leaves the foreground.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive)
                writeDraftNow();
        });
    }
}

FormController::~FormController() { writeDraftNow(); }

void FormController::screenActivated()
{
    if (UserProxy::LoggingIn()) {
        UserProxy::setLoggingIn(false);
        SendFBData();
        return;
    }
    UserProxy::setLoggingIn(false);
}

void FormController::SendFBData()
{
    m_rules.post();
    emit popRequested();
}

void FormController::openDraft()
{
    if (m_draftOpened)
        return;
    m_draftOpened = true;
    m_draft = FormDraft(draftEntry());
    const bool had = hasDraft();
    m_texts.clear();
    const FormDraft::Texts stored = m_draft.texts();
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        if (m_fields.contains(it.key()))
            m_texts.insert(it.key(), it.value());
    }
    if (had != hasDraft())
        emit draftChanged();
}

QString FormController::draftText(const QString &field)
{
    openDraft();
    return m_texts.value(field);
}

void FormController::fieldEdited(const QString &field, const QString &text)
{
    if (!m_fields.contains(field))
        return;
    openDraft();
    if (m_texts.value(field) == text)
        return;
    const bool had = hasDraft();
    if (text.isEmpty())
        m_texts.remove(field);
    else
        m_texts.insert(field, text);
    m_draft.keep(m_texts);
    m_draftWrite.start();
    if (had != hasDraft())
        emit draftChanged();
    // The user takes the form up again after a failed call: the message has been read.
    if (errorShown()) {
        m_errorDismissed = true;
        emit submissionChanged();
    }
}

void FormController::DiscardDraft()
{
    openDraft();
    const bool had = hasDraft();
    m_texts.clear();
    m_draft.forget();
    m_draftWrite.stop();
    (void)m_draft.write();
    if (had)
        emit draftChanged();
}

void FormController::screenDeactivated() { writeDraftNow(); }

void FormController::writeDraftNow()
{
    if (!m_draftWrite.isActive())
        return;
    m_draftWrite.stop();
    (void)m_draft.write();
}

void FormController::noteReaction(SubmissionState::Reaction reaction)
{
    // A new failure is a new message to show, whatever became of the last one.
    if (reaction == SubmissionState::Reaction::Failed)
        m_errorDismissed = false;
}

bool FormController::submit(flows::OutboxEntry entry, std::function<void()> storeSummary, FormDraft::Texts sent)
{
    if (!addEnabled())
        return false;
    openDraft();
    m_state.begin();
    m_callPending = true;
    emit submissionChanged();

    // Runs once the gateway has accepted, also after the screen has gone: what was sent is no
    // draft any more. Text typed since is kept.
    auto forgetSent = [draft = m_draft, sent] {
        FormDraft kept = draft;
        kept.forgetIfStill(sent);
        (void)kept.write();
    };
    auto accepted = [storeSummary = std::move(storeSummary), forgetSent] {
        storeSummary();
        forgetSent();
    };
    auto *submission = new flows::FormSubmission(m_rules, std::move(entry), std::move(accepted), this, m_keptClientId);
    // No answer: the error shows as before, and the entry waits in the outbox, listed as
    // waiting to be sent, which sends it by itself; so it is no draft any more. A new press
    // sends that same entry again (or, edited meanwhile, in its place).
    connect(submission, &flows::FormSubmission::queued, this, [this, forgetSent, submission] {
        forgetSent();
        m_keptClientId = submission->clientId();
    });
    // Every call's outcome reaches the flags, in the order the answers arrive.
    connect(submission, &flows::FormSubmission::answered, this, [this](const amf::Value &answer) {
        m_callPending = false;
        const SubmissionState::Reaction reaction = m_state.answer(answer);
        noteReaction(reaction);
        if (reaction == SubmissionState::Reaction::Accepted)
            m_accepted = true;
        emit submissionChanged();
    });
    connect(submission, &flows::FormSubmission::faultAnswered, this, [this] {
        m_callPending = false;
        noteReaction(m_state.failureAnswer({}));
        emit submissionChanged();
    });
    connect(submission, &flows::FormSubmission::statusReported, this, [this](const QString &code) {
        const SubmissionState::Reaction reaction = m_state.status(code);
        noteReaction(reaction);
        if (reaction == SubmissionState::Reaction::Failed) {
            m_callPending = false;
            emit submissionChanged();
        }
    });
    connect(submission, &flows::FormSubmission::ioErrorReported, this, [this] { noteReaction(m_state.ioError()); });
    connect(submission, &flows::FormSubmission::refreshed, this, [this] {
        m_state.finish();
        emit submissionChanged();
    });
    connect(submission, &flows::FormSubmission::closeRequested, this, &FormController::popRequested);
    connect(submission, &flows::FormSubmission::loginRequested, this, &FormController::loginRequested);
    submission->start();
    return true;
}

} // namespace views

#pragma once

#include "flows/FormRules.h"
#include "flows/Outbox.h"

#include "amf/Value.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace flows {

class TreeRefresh;

// One press of a form's add button and all that follows it: the entry written to the outbox,
// then the remoting call; after the gateway accepted it, the summary for FBProxy, the sharing
// step and the refresh of the country tree. A call that gets no answer leaves the entry waiting
// in the outbox, which sends it when the server can be reached. It belongs to no screen, so an answer that arrives after the user left the form is
// still handled and the refreshed tree stored, and the lists show the new entry. It deletes
// itself once nothing more can happen.
class FormSubmission : public QObject
{
    Q_OBJECT

public:
    // `storeSummary` hands the accepted entry's summary to FBProxy; it runs when the gateway
    // has accepted. `form` is the screen's controller; the submission only reads whether it
    // still exists.
    // `replacing` names the entry an earlier press of the same form left waiting: the same entry
    // is sent again, or replaced by this one when its texts differ.
    FormSubmission(const FormRules &rules, OutboxEntry entry, std::function<void()> storeSummary, QObject *form,
                   QString replacing = {});
    [[nodiscard]] const QString &clientId() const { return m_entry.clientId; }
    // A call that is not kept in the outbox: sent once, as given.
    FormSubmission(const FormRules &rules, amf::Value argument, std::function<void()> storeSummary, QObject *form);
    ~FormSubmission() override;

    // Sends the call to the configured gateway; every report comes later from the event loop.
    void start(QNetworkAccessManager *network = nullptr);

signals:
    // The call's outcomes, for the form's flags.
    void answered(const amf::Value &answer);
    void faultAnswered();
    void statusReported(const QString &code);
    void ioErrorReported();
    // The refreshed tree has been stored.
    void refreshed();
    // The form has done its work and closes: posted at once, or nothing to post and the
    // refreshed tree stored.
    void closeRequested();
    // A share is wanted and no token is held: UserProxy.LoggingIn is set and the form shows
    // the login screen; it posts when it becomes active again.
    void loginRequested();
    // The call got no answer: the entry is kept on the device and sent when the server can be
    // reached; the form may close.
    void queued();

private:
    void answerHandler(const amf::Value &answer);
    void refused(const QString &reason);
    void accepted();
    void share();
    void requestRefresh();
    void refreshAnswered();
    void refreshFailed();
    void finishLater();

    const FormRules &m_rules;
    OutboxEntry m_entry;
    QString m_replacing;
    std::optional<amf::Value> m_argument; // the call not kept in the outbox
    std::function<void()> m_storeSummary;
    QPointer<QObject> m_form;
    // Lives until its answer is held: destroying it would abort the call.
    std::unique_ptr<TreeRefresh> m_refresh;
};

} // namespace flows

#pragma once

#include "flows/FormRules.h"
#include "flows/Outbox.h"
#include "model/FormDraft.h"
#include "model/SubmissionState.h"
#include "views/ScreenController.h"

#include "amf/Value.h"

#include <QStringList>
#include <QTimer>

#include <functional>

namespace views {

// The rules the Add site and Add information screens share: the flags the form shows while
// it sends (busy, error message, faded content), when the add button takes a press, what the
// form does when it becomes active again after the login screen, and the draft of what was
// typed, kept until the gateway accepts it or the user discards it. The call itself and what
// follows its answer run in a FormSubmission that outlives the screen.
class FormController : public views::ScreenController
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool busy READ busy NOTIFY submissionChanged)
    // The error state after a call that did not get through, until the next edit of a field.
    Q_PROPERTY(bool errorShown READ errorShown NOTIFY submissionChanged)
    Q_PROPERTY(double contentOpacity READ contentOpacity NOTIFY submissionChanged)
    // Not while a call waits for its answer, and never again once the gateway accepted the
    // entry: a second press then would create it twice. After a refusal or a failed call the
    // next press sends a new call.
    Q_PROPERTY(bool addEnabled READ addEnabled NOTIFY submissionChanged)
    Q_PROPERTY(double itemScaler READ itemScaler NOTIFY layoutChanged)
    // Some field holds text: there is a draft to discard.
    Q_PROPERTY(bool hasDraft READ hasDraft NOTIFY draftChanged)

public:
    ~FormController() override;

    [[nodiscard]] bool busy() const { return m_state.busy(); }
    [[nodiscard]] bool errorShown() const { return m_state.errorShown() && !m_errorDismissed; }
    [[nodiscard]] double contentOpacity() const { return m_errorDismissed ? 1.0 : m_state.contentOpacity(); }
    [[nodiscard]] bool addEnabled() const { return !m_callPending && !m_accepted; }
    // The client id of the entry a press that got no answer left waiting in the outbox; empty
    // when there is none.
    [[nodiscard]] const QString &keptClientId() const { return m_keptClientId; }
    [[nodiscard]] double itemScaler() const { return m_itemScaler; }
    [[nodiscard]] bool hasDraft() const { return !m_texts.isEmpty(); }

    // The text a field starts with when the form opens: what was typed there and neither sent
    // nor discarded, in this run or an earlier one.
    Q_INVOKABLE QString draftText(const QString &field);
    // A field of the form now holds `text`: kept in the draft (on the device a moment later,
    // or when the form stops being active), and an error shown goes away. Names that are not
    // a field of this form are passed over.
    Q_INVOKABLE void fieldEdited(const QString &field, const QString &text);
    // The Discard button, once the screen has emptied its fields: the draft is gone, on the
    // device too.
    Q_INVOKABLE void DiscardDraft();
    // The form stops being active (covered, another tab, popped): the draft goes to the device
    // now rather than a moment later.
    Q_INVOKABLE void screenDeactivated();

    // How long after the last edit the draft is written to the device: typing writes about
    // once per pause, and a killed app loses at most what was typed in that moment.
    static constexpr int DraftWriteDelayMs = 300;

    // Each time the screen becomes active: back from the login screen, it posts the summary
    // waiting in FBProxy and closes, whether or not a token was obtained.
    Q_INVOKABLE void screenActivated();
    // Posts the summary and closes the screen.
    void SendFBData();

signals:
    void submissionChanged();
    void draftChanged();
    // The screen should leave its tab's stack.
    void popRequested();
    // The screen should push the login screen (UserProxy.LoggingIn is set).
    void loginRequested();

protected:
    // `fields`: the names of the form's inputs, the ones its draft keeps.
    FormController(const flows::FormRules &rules, views::TabletRule tablets, QStringList fields, QObject *parent);
    // Sends one call unless the add button takes no press now; tells whether it sent. `sent`
    // is what the call carries, field by field: once the gateway accepts it, the draft goes
    // unless it was edited since.
    bool submit(flows::OutboxEntry entry, std::function<void()> storeSummary, model::FormDraft::Texts sent);
    void setItemScaler(double scaler) { m_itemScaler = scaler; }
    // The store entry of this form's draft; empty: the form keeps none.
    [[nodiscard]] virtual QString draftEntry() const = 0;
    // The entry may name another draft now (the form's record changed).
    void draftEntryChanged() { m_draftOpened = false; }

private:
    void openDraft();
    void writeDraftNow();
    void noteReaction(model::SubmissionState::Reaction reaction);

    const flows::FormRules &m_rules;
    model::SubmissionState m_state;
    bool m_callPending = false;
    bool m_accepted = false;
    QString m_keptClientId;
    bool m_errorDismissed = false;
    double m_itemScaler = 1;

    QStringList m_fields;
    model::FormDraft m_draft;
    model::FormDraft::Texts m_texts; // what the fields show, empty ones left out
    bool m_draftOpened = false;
    QTimer m_draftWrite;
};

} // namespace views

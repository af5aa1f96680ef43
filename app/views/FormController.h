#pragma once

#include "ScreenController.h"
#include "model/FormRules.h"
#include "model/SubmissionState.h"

#include <amf/Value.h>

#include <functional>

namespace views {

// The rules the Add site and Add information screens share: the flags the form shows while
// it sends (busy, error message, faded content), when the add button takes a press, and what
// the form does when it becomes active again after the login screen. The call itself and
// what follows its answer run in a FormSubmission that outlives the screen.
class FormController : public views::ScreenController
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool busy READ busy NOTIFY submissionChanged)
    Q_PROPERTY(bool errorShown READ errorShown NOTIFY submissionChanged)
    Q_PROPERTY(double contentOpacity READ contentOpacity NOTIFY submissionChanged)
    // Not while a call waits for its answer, and never again once the gateway accepted the
    // entry: a second press then would create it twice. After a refusal or a failed call the
    // next press sends a new call.
    Q_PROPERTY(bool addEnabled READ addEnabled NOTIFY submissionChanged)
    Q_PROPERTY(double itemScaler READ itemScaler NOTIFY layoutChanged)

public:
    [[nodiscard]] bool busy() const { return m_state.busy(); }
    [[nodiscard]] bool errorShown() const { return m_state.errorShown(); }
    [[nodiscard]] double contentOpacity() const { return m_state.contentOpacity(); }
    [[nodiscard]] bool addEnabled() const { return !m_callPending && !m_accepted; }
    [[nodiscard]] double itemScaler() const { return m_itemScaler; }

    // Each time the screen becomes active: back from the login screen, it posts the summary
    // waiting in FBProxy and closes, whether or not a token was obtained.
    Q_INVOKABLE void screenActivated();
    // Posts the summary and closes the screen.
    void SendFBData();
    // Shows the form as after a call that did not get through, without sending anything
    // (the offscreen tour pictures the error state this way).
    Q_INVOKABLE void showCallFailed();

signals:
    void submissionChanged();
    // The screen should leave its tab's stack.
    void popRequested();
    // The screen should push the login screen (UserProxy.LoggingIn is set).
    void loginRequested();

protected:
    FormController(const model::FormRules &rules, shell::TabletRule tablets, QObject *parent);
    // Sends one call unless the add button takes no press now; tells whether it sent.
    bool submit(amf::Value argument, std::function<void()> storeSummary);
    void setItemScaler(double scaler) { m_itemScaler = scaler; }

private:
    const model::FormRules &m_rules;
    model::SubmissionState m_state;
    bool m_callPending = false;
    bool m_accepted = false;
    double m_itemScaler = 1;
};

} // namespace views

#pragma once

#include "amf/Value.h"

#include <QString>

namespace model {

// What a form screen shows while it sends a new site or comment over the remoting gateway
// and after each outcome of that call. The screen binds to it; the rules live here so they
// can be checked without a screen.
class SubmissionState
{
public:
    enum class Reaction {
        Accepted, // the answer carries "VALID": the screen takes its success path
        Nothing,  // nothing changes; a busy form stays busy
        Cleared,  // no answer object: the busy flag is cleared
        Failed,   // the call did not get through: the error state is shown
    };

    // The add button was pressed: busy, until an outcome says otherwise. An error already
    // shown stays shown.
    void begin();

    Reaction answer(const amf::Value &answer);
    Reaction failureAnswer(const amf::Value &fault);
    Reaction status(const QString &code);
    Reaction ioError();

    // The refreshed country tree arrived after an accepted call.
    void finish() { m_busy = false; }

    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] bool errorShown() const { return m_errorShown; }
    [[nodiscard]] double contentOpacity() const { return m_errorShown ? 0.1 : 1.0; }

private:
    bool m_busy = false;
    bool m_errorShown = false;
};

} // namespace model

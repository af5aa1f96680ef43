#pragma once

#include "services/tarvelo/AsyncToken.h"

#include <QObject>
#include <QVariant>

namespace services::tarvelo {

// Holds the last result of the call it is bound to; a caller binds the handle an operation
// returned and reads lastResult() when the service announces the result.
class CallResponder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariant lastResult READ lastResult NOTIFY lastResultChanged)

public:
    explicit CallResponder(QObject *parent = nullptr);

    // Binds this holder to a call; a later binding replaces it, and the earlier call's
    // answer no longer reaches this holder.
    void setToken(const AsyncTokenPtr &token);
    [[nodiscard]] const AsyncTokenPtr &token() const { return m_token; }
    [[nodiscard]] const QVariant &lastResult() const { return m_lastResult; }

signals:
    void lastResultChanged();

private:
    friend class AsyncToken;
    void setLastResult(const QVariant &result);

    AsyncTokenPtr m_token;
    QVariant m_lastResult;
};

} // namespace services::tarvelo

#pragma once

#include <QList>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <memory>

namespace services::tarvelo {

class CallResponder;

// Handle of one pending call, returned at once by an operation. Result holders bound to it
// receive the decoded answer as their last result before the service announces the result.
class AsyncToken
{
public:
    explicit AsyncToken(QString operation) : m_operation(std::move(operation)) {}
    AsyncToken(const AsyncToken &) = delete;
    AsyncToken &operator=(const AsyncToken &) = delete;

    [[nodiscard]] const QString &operation() const { return m_operation; }
    [[nodiscard]] bool isComplete() const { return m_complete; }
    [[nodiscard]] const QVariant &result() const { return m_result; }

    void addResponder(CallResponder *responder);
    // Hands the result to every holder still bound to this call.
    void deliver(const QVariant &result);

private:
    QString m_operation;
    QList<QPointer<CallResponder>> m_responders;
    QVariant m_result;
    bool m_complete = false;
};

using AsyncTokenPtr = std::shared_ptr<AsyncToken>;

} // namespace services::tarvelo

Q_DECLARE_METATYPE(services::tarvelo::AsyncTokenPtr)

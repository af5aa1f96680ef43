#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <memory>
#include <string>

namespace services::tarvelo {

class CallResponder;
struct TreeIntakeResult;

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
    // The server's entity tag of the delivered answer (quoted, as HTTP carries it); empty
    // when the server gave none. A "not modified" answer carries the tag of the held tree.
    [[nodiscard]] const QByteArray &entityTag() const { return m_entityTag; }

    // What the country tree's answer became in the offline store's pieces (the whole tree's
    // index, its audit and counts), for the refresh to hold and write. Null for other answers.
    [[nodiscard]] const std::shared_ptr<TreeIntakeResult> &intake() const { return m_intake; }
    void setIntake(std::shared_ptr<TreeIntakeResult> intake) { m_intake = std::move(intake); }

    void addResponder(CallResponder *responder);
    // Hands the result to every holder still bound to this call.
    void deliver(const QVariant &result, const QByteArray &entityTag = {});

private:
    QString m_operation;
    QList<QPointer<CallResponder>> m_responders;
    QVariant m_result;
    QByteArray m_entityTag;
    std::shared_ptr<TreeIntakeResult> m_intake;
    bool m_complete = false;
};

using AsyncTokenPtr = std::shared_ptr<AsyncToken>;

} // namespace services::tarvelo

Q_DECLARE_METATYPE(services::tarvelo::AsyncTokenPtr)

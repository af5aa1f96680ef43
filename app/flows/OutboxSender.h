#pragma once

#include "flows/Outbox.h"
#include "model/RetryPause.h"

#include <QObject>

#include <chrono>
#include <memory>
#include <set>

class QNetworkAccessManager;

namespace flows {

class TreeRefresh;

// Sends the outbox's waiting entries to the gateway, one at a time and in the order they were
// made, when the server can be reached: at start, when the network comes back, and again after a
// pause that grows while calls fail. An entry the gateway accepts leaves the outbox, the tree is
// refreshed so that it is listed, and it is shared as its switches were when it was entered
// (when a social token is held). An entry the gateway refuses stays, marked with why, until the
// birder sends it again or discards it. Each entry carries its client id, so a call repeated
// after an answer that never arrived creates nothing twice.
class OutboxSender : public QObject
{
    Q_OBJECT

public:
    [[nodiscard]] static OutboxSender &instance();

    // Starts sending what is waiting; later additions are sent as they come.
    void start(QNetworkAccessManager *network = nullptr);
    // Sends nothing more until started again; a call under way still ends as it would.
    void stop();
    // Sends now rather than after the pause (the network came back, an entry was sent again).
    void sendSoon();

    // An entry being sent by someone else (a form's own call) is left alone until released.
    void hold(const QString &clientId);
    void release(const QString &clientId);

    // Sends an entry the gateway refused once more.
    Q_INVOKABLE void sendAgain(const QString &clientId);
    Q_INVOKABLE void discard(const QString &clientId);

    // The pause after the first failed call, doubling up to the longest.
    static void setPauses(std::chrono::milliseconds first, std::chrono::milliseconds longest);
    [[nodiscard]] bool sending() const { return !m_inFlight.isEmpty(); }
    [[nodiscard]] bool isSending(const QString &clientId) const { return !clientId.isEmpty() && m_inFlight == clientId; }

signals:
    // An entry was accepted and its tree refresh has landed (or failed).
    void delivered(const QString &clientId);

private:
    OutboxSender();
    void sendNext();
    void accepted(const OutboxEntry &entry);
    void failed();

    QNetworkAccessManager *m_network = nullptr;
    bool m_started = false;
    QString m_inFlight;
    std::set<QString> m_held;
    model::RetryPause m_pause;
};

} // namespace flows

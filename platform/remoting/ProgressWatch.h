#pragma once

#include "remoting/RequestTimeouts.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>

class QNetworkReply;

// Ends a reply whose answer, once its first byte is in, arrives more slowly than the progress
// floor (RequestTimeouts): fewer bytes than the floor's within one of its windows. The silence
// limit only counts time in which nothing at all arrives.
class ProgressWatch : public QObject
{
    Q_OBJECT

public:
    // Whether the reader holds the answer back (it has stopped taking bytes): such time is
    // not the server's, and the window starts afresh after it.
    using HeldBack = std::function<bool()>;

    static inline const QString TooSlow = QStringLiteral("the answer arrives too slowly");

    // Watches the reply, with the floor set now, until it finishes; the watch is its child.
    static void watch(QNetworkReply *reply, HeldBack heldBack = {});
    // Whether a watch ended the reply (which then finished as cancelled).
    [[nodiscard]] static bool endedTooSlow(const QNetworkReply *reply);

private:
    struct Sample {
        qint64 at;
        qint64 received;
    };

    ProgressWatch(QNetworkReply *reply, RequestTimeouts::ProgressFloor floor, HeldBack heldBack);
    void begin();
    void check();
    void restart(qint64 now);

    QNetworkReply *m_reply;
    RequestTimeouts::ProgressFloor m_floor;
    HeldBack m_heldBack;
    QElapsedTimer m_clock;
    QTimer m_tick;
    qint64 m_lastTick = 0;
    qint64 m_received = 0;
    std::deque<Sample> m_samples;
    bool m_tooSlow = false;
};

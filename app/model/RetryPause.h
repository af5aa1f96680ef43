#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

namespace model {

// The pause before a request that failed goes out again by itself: the first pause, then twice
// the last after each failure, up to the longest. Where the platform tells when the network
// comes back, that is told at once, so the caller need not wait out the pause.
class RetryPause : public QObject
{
    Q_OBJECT

public:
    struct Bounds
    {
        std::chrono::milliseconds first;
        std::chrono::milliseconds longest;
    };

    // `bounds` is read again each time the pauses begin anew, so a test may shorten them.
    explicit RetryPause(const Bounds &bounds, QObject *parent = nullptr);

    // Bounds whose longest pause is never shorter than the first.
    [[nodiscard]] static Bounds bounded(std::chrono::milliseconds first, std::chrono::milliseconds longest);

    // Waits the next pause, then `elapsed`; the pause after it is twice as long.
    void afterFailure();
    // The next pause is the first again (after a success, or when sending anew).
    void beginAnew();
    void stop() { m_timer.stop(); }
    [[nodiscard]] bool isActive() const { return m_timer.isActive(); }
    // From now on `online` tells when the network is reachable again.
    void watchTheNetwork();

signals:
    void elapsed();
    void online();

private:
    const Bounds &m_bounds;
    QTimer m_timer;
    std::chrono::milliseconds m_next;
    bool m_networkWatched = false;
};

} // namespace model

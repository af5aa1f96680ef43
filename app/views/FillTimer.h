#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace views {

// The one-shot 50 ms timer that fills a browsing list after its screen becomes active. A new
// timer is made at every start; when it fires it is stopped, its handler dropped, and it is
// thrown away before the fill runs.
class FillTimer : public QObject
{
    Q_OBJECT

public:
    static constexpr int IntervalMs = 50;

    explicit FillTimer(std::function<void()> fill, QObject *parent = nullptr);

    // Makes a new timer and starts it; a timer still pending from an earlier start is dropped,
    // so one activation gives one fill.
    void start();
    [[nodiscard]] bool isPending() const { return m_timer != nullptr; }
    // The pending timer, for tests that look at its interval and kind.
    [[nodiscard]] const QTimer *pendingTimer() const { return m_timer; }

private:
    void fired();

    std::function<void()> m_fill;
    QPointer<QTimer> m_timer;
};

} // namespace views

/*
 * Runs a callback once, a fixed interval after the latest start. Each start discards a running
 * timer and makes a new one, so repeated starts lead to a single fill.
 */
#include "views/FillTimer.h"

namespace views {

FillTimer::FillTimer(std::function<void()> fill, QObject *parent) : QObject(parent), m_fill(std::move(fill)) {}

void FillTimer::start()
{
    if (m_timer) {
        m_timer->stop();
        m_timer->disconnect(this);
        m_timer->deleteLater();
    }
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("textTimeUpdate"));
    m_timer->setSingleShot(true);
    m_timer->setInterval(IntervalMs);
    connect(m_timer, &QTimer::timeout, this, &FillTimer::fired);
    m_timer->start();
}

void FillTimer::fired()
{
    QTimer *timer = m_timer;
    // Cleared before the callback, so a fill that calls start again keeps its new timer.
    m_timer = nullptr;
    if (timer) {
        timer->stop();
        timer->disconnect(this);
        // Deleted later because this timer is still emitting timeout.
        timer->deleteLater();
    }
    m_fill();
}

} // namespace views

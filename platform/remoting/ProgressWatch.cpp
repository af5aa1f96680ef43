#include "remoting/ProgressWatch.h"

#include <QNetworkReply>
#include <QPointer>

#include <algorithm>

void ProgressWatch::watch(QNetworkReply *reply, HeldBack heldBack)
{
    if (reply && !reply->isFinished())
        new ProgressWatch(reply, RequestTimeouts::progressFloor(), std::move(heldBack));
}

bool ProgressWatch::endedTooSlow(const QNetworkReply *reply)
{
    const ProgressWatch *watch = reply ? reply->findChild<ProgressWatch *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    return watch && watch->m_tooSlow;
}

ProgressWatch::ProgressWatch(QNetworkReply *reply, RequestTimeouts::ProgressFloor floor, HeldBack heldBack)
    : QObject(reply), m_reply(reply), m_floor(floor), m_heldBack(std::move(heldBack))
{
    // Several looks per window, so the window slides rather than jumps.
    m_tick.setInterval(std::max<qint64>(1, m_floor.window.count() / 8));
    connect(&m_tick, &QTimer::timeout, this, &ProgressWatch::check);
    connect(reply, &QNetworkReply::metaDataChanged, this, &ProgressWatch::begin);
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        m_received = received;
        begin();
    });
    connect(reply, &QNetworkReply::finished, &m_tick, &QTimer::stop);
}

void ProgressWatch::begin()
{
    if (m_clock.isValid() || m_reply->isFinished())
        return;
    m_clock.start();
    restart(0);
    m_tick.start();
}

void ProgressWatch::restart(qint64 now)
{
    m_samples.clear();
    m_samples.push_back({now, m_received});
    m_lastTick = now;
}

void ProgressWatch::check()
{
    const qint64 now = m_clock.elapsed();
    const qint64 window = m_floor.window.count();
    // A look that comes far too late means this process did not run meanwhile (suspended,
    // or starved on a busy machine): the bytes did not come in late, the looking did.
    if ((m_heldBack && m_heldBack()) || now - m_lastTick > window / 2) {
        restart(now);
        return;
    }
    m_lastTick = now;
    m_samples.push_back({now, m_received});
    // The oldest look kept is the last one at least a window ago, the start of the window.
    while (m_samples.size() > 2 && m_samples[1].at <= now - window)
        m_samples.pop_front();
    const Sample &start = m_samples.front();
    if (now - start.at < window || m_received - start.received >= m_floor.bytes)
        return;
    m_tooSlow = true;
    m_tick.stop();
    m_reply->abort();
}

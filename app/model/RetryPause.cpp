#include "model/RetryPause.h"

#include <QNetworkInformation>

#include <algorithm>

namespace model {

RetryPause::RetryPause(const Bounds &bounds, QObject *parent) : QObject(parent), m_bounds(bounds), m_next(bounds.first)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &RetryPause::elapsed);
}

RetryPause::Bounds RetryPause::bounded(std::chrono::milliseconds first, std::chrono::milliseconds longest)
{
    return {first, std::max(first, longest)};
}

void RetryPause::afterFailure()
{
    m_timer.start(m_next);
    m_next = std::min(m_next * 2, m_bounds.longest);
}

void RetryPause::beginAnew() { m_next = m_bounds.first; }

void RetryPause::watchTheNetwork()
{
    if (m_networkWatched)
        return;
    m_networkWatched = true;
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return;
    connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability reachability) {
                if (reachability == QNetworkInformation::Reachability::Online)
                    emit online();
            });
}

} // namespace model

#include "model/PositionRequest.h"

#include "services/tarvelo/ConfigurationFile.h"

#include <QGeoPositionInfo>

namespace model {

PositionRequest::PositionRequest(QObject *parent) : QObject(parent)
{
    m_limit.setSingleShot(true);
    // Our own limit as well as the source's: a source that neither answers nor times out (a
    // platform service that hangs) still ends the request.
    connect(&m_limit, &QTimer::timeout, this, [this] { fail(Failure::NoFix); });
}

PositionRequest::~PositionRequest()
{
    if (m_source)
        m_source->stopUpdates();
}

QString PositionRequest::message(Failure failure)
{
    switch (failure) {
    case Failure::Unavailable:
        return tr("Your position is not available.");
    case Failure::NotAllowed:
        return tr("Tarvelo is not allowed to use your position. Allow it in the device's settings.");
    case Failure::NoFix:
        break;
    }
    return tr("No position fix yet. Try again outside.");
}

QGeoPositionInfoSource *PositionRequest::createSource()
{
    const QString file = services::tarvelo::ConfigurationFile::value(QString::fromLatin1(SourceFileKey));
    if (file.isEmpty())
        return QGeoPositionInfoSource::createDefaultSource(this);
    return QGeoPositionInfoSource::createSource(QStringLiteral("nmea"), {{QStringLiteral("nmea.source"), file}}, this);
}

void PositionRequest::start()
{
    if (m_running)
        return;
    m_running = true;
    // A new source each time: a replayed file starts again from its first sentence, and a
    // permission granted meanwhile counts.
    m_source = createSource();
    if (!m_source) {
        fail(Failure::Unavailable);
        return;
    }
    connect(m_source, &QGeoPositionInfoSource::positionUpdated, this, &PositionRequest::positionUpdated);
    connect(m_source, &QGeoPositionInfoSource::errorOccurred, this, &PositionRequest::sourceError);
    m_limit.start(m_timeLimit);
    const int limitMs = int(m_timeLimit.count());
    // The source may answer inside this call.
    m_source->requestUpdate(limitMs);
}

void PositionRequest::positionUpdated(const QGeoPositionInfo &info)
{
    if (!m_running)
        return;
    const GeoPoint point{info.coordinate().latitude(), info.coordinate().longitude()};
    if (!info.isValid() || !point.isValid()) {
        fail(Failure::NoFix);
        return;
    }
    finish();
    emit found(point);
}

void PositionRequest::sourceError(QGeoPositionInfoSource::Error error)
{
    if (!m_running)
        return;
    switch (error) {
    case QGeoPositionInfoSource::NoError:
        return;
    case QGeoPositionInfoSource::AccessError:
        fail(Failure::NotAllowed);
        return;
    case QGeoPositionInfoSource::UpdateTimeoutError:
        fail(Failure::NoFix);
        return;
    case QGeoPositionInfoSource::ClosedError:
    case QGeoPositionInfoSource::UnknownSourceError:
        break;
    }
    fail(Failure::Unavailable);
}

void PositionRequest::fail(Failure failure)
{
    if (!m_running)
        return;
    finish();
    emit failed(failure, message(failure));
}

void PositionRequest::finish()
{
    m_running = false;
    m_limit.stop();
    if (m_source) {
        m_source->disconnect(this);
        m_source->stopUpdates();
        // Not now: the source may be inside one of its own signals.
        m_source->deleteLater();
        m_source = nullptr;
    }
}

} // namespace model

#pragma once

#include "model/GeoPoint.h"

#include <QGeoPositionInfoSource>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>

class QGeoPositionInfo;

namespace model {

// Asks the device once for the user's position: Qt Positioning's default source, or, when the
// configuration key PositionSourceFile names an NMEA file, that file replayed (tests, demos,
// a device without a receiver). Every request ends, within the time limit, in found() or in
// failed() with a message for the user; a request made while one runs joins it.
class PositionRequest : public QObject
{
    Q_OBJECT

public:
    enum class Failure {
        Unavailable, // no source, the file missing, the source closed
        NotAllowed,  // the user or the system refused access
        NoFix,       // nothing came within the time limit
    };
    Q_ENUM(Failure)

    static constexpr std::chrono::milliseconds DefaultTimeLimit{15000};
    static constexpr const char *SourceFileKey = "PositionSourceFile";

    explicit PositionRequest(QObject *parent = nullptr);
    ~PositionRequest() override;

    // The next request's limit (a running one keeps its own).
    void setTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }
    [[nodiscard]] std::chrono::milliseconds timeLimit() const { return m_timeLimit; }
    [[nodiscard]] bool running() const { return m_running; }

    // Starts a request unless one runs. found() or failed() may come before this returns.
    void start();

    [[nodiscard]] static QString message(Failure failure);

signals:
    void found(const model::GeoPoint &position);
    void failed(model::PositionRequest::Failure failure, const QString &message);

private:
    [[nodiscard]] QGeoPositionInfoSource *createSource();
    void positionUpdated(const QGeoPositionInfo &info);
    void sourceError(QGeoPositionInfoSource::Error error);
    void fail(Failure failure);
    void finish();

    std::chrono::milliseconds m_timeLimit = DefaultTimeLimit;
    bool m_running = false;
    QPointer<QGeoPositionInfoSource> m_source;
    QTimer m_limit;
};

} // namespace model

#pragma once

#include "services/tarvelo/AsyncToken.h"
#include "services/tarvelo/Fault.h"

#include <QObject>
#include <QString>

#include <memory>

namespace services::tarvelo {
class Tarvelo;
}

namespace headless {

// One start-up synchronisation without screens: asks the data service for the country tree,
// hands the answer to the offline store (which stores and audits it), waits for the log to
// reach the disk and reports the outcome as one line and an exit code.
class HeadlessSync : public QObject
{
    Q_OBJECT

public:
    explicit HeadlessSync(QObject *parent = nullptr);
    ~HeadlessSync() override;

    // Sends the request; finished() follows once.
    void start(const QString &userId, const QString &sessionId);

signals:
    // 0 on success; the line has already been printed.
    void finished(int exitCode);

private:
    void ResultHandler(const QVariant &result, const services::tarvelo::AsyncTokenPtr &token);
    void FaultHandler(const services::tarvelo::Fault &fault, const services::tarvelo::AsyncTokenPtr &token);
    void finish(int exitCode, const QString &line, bool toStandardError);

    std::unique_ptr<services::tarvelo::Tarvelo> m_service;
    services::tarvelo::AsyncTokenPtr m_token;
    bool m_done = false;
};

} // namespace headless

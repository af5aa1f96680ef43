#pragma once


#include <QObject>
#include <QString>

#include <memory>

namespace flows {
class TreeRefresh;
}

namespace headless {

// One start-up synchronisation without screens: asks the data service for the country tree,
// holds, stores and audits it as the app does, waits for the log to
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
    void ResultHandler();
    void FaultHandler();
    void finish(int exitCode, const QString &line, bool toStandardError);

    std::unique_ptr<flows::TreeRefresh> m_refresh;
    bool m_done = false;
};

} // namespace headless

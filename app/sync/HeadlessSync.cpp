/*
 * Runs one tree refresh and turns its outcome into a printed line and an exit code. start()
 * connects the refresh's two signals, and whichever arrives first leads through its handler to
 * finish(). That call closes the run, so later signals are ignored.
 */
#include "sync/HeadlessSync.h"

#include "AirLogger/Logger.h"
#include "flows/TreeRefresh.h"

#include <cstdio>

namespace headless {

HeadlessSync::HeadlessSync(QObject *parent) : QObject(parent), m_refresh(std::make_unique<flows::TreeRefresh>()) {}

// Defined here because the header only declares TreeRefresh, and unique_ptr needs the full type to
// delete it.
HeadlessSync::~HeadlessSync() = default;

void HeadlessSync::start(const QString &userId, const QString &sessionId)
{
    // Connected before the request starts, so that even an immediate answer is heard.
    connect(m_refresh.get(), &flows::TreeRefresh::answered, this, &HeadlessSync::ResultHandler);
    connect(m_refresh.get(), &flows::TreeRefresh::failed, this, &HeadlessSync::FaultHandler);
    m_refresh->start(userId, sessionId);
}

void HeadlessSync::ResultHandler()
{
    if (m_done)
        return;
    // A slow log only causes a warning; the exit code depends on whether the tree was stored.
    if (!AirLogger::Logger::waitForWrites(60000))
        std::fputs("tarvelo-sync: the diagnostic log is still being written\n", stderr);
    if (!m_refresh->written()) {
        finish(1, QStringLiteral("tarvelo-sync: synchronisation failed: the country tree could not be written to the offline store"), true);
        return;
    }
    const model::TreeCounts &c = m_refresh->counts();
    finish(0, QStringLiteral("synchronised: %1 countries, %2 sites, %3 comments").arg(c.countries).arg(c.sites).arg(c.comments), false);
}

void HeadlessSync::FaultHandler()
{
    if (m_done)
        return;
    // The fault's message names the operation and the cause, never the request's address or
    // parameters, so the session id cannot leak here.
    finish(1, QStringLiteral("tarvelo-sync: synchronisation failed: %1").arg(m_refresh->fault().message), true);
}

void HeadlessSync::finish(int exitCode, const QString &line, bool toStandardError)
{
    m_done = true;
    disconnect(m_refresh.get(), nullptr, this, nullptr);
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), toStandardError ? stderr : stdout);
    // Flushed before finished() is emitted, as the receiver may end the process.
    std::fflush(toStandardError ? stderr : stdout);
    emit finished(exitCode);
}

} // namespace headless

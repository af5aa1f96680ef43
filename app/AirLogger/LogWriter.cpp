#include "AirLogger/LogWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <cstdio>

namespace AirLogger {

LogWriter::LogWriter(FailureHandler onFailure) : m_onFailure(std::move(onFailure))
{
    m_thread = std::thread([this] { run(); });
}

LogWriter::~LogWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void LogWriter::enqueue(QString filePath, QByteArray bytes)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back({std::move(filePath), std::move(bytes)});
        ++m_queued;
    }
    m_wake.notify_one();
}

bool LogWriter::waitUntilWritten(int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    const std::uint64_t target = m_queued;
    return m_progress.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_finished >= target; });
}

void LogWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty())
            return; // stopping, and everything is written
        std::deque<Job> batch;
        batch.swap(m_queue);
        lock.unlock();

        int failed = 0;
        for (std::size_t first = 0; first < batch.size();) {
            std::size_t last = first + 1;
            while (last < batch.size() && batch[last].filePath == batch[first].filePath)
                ++last;
            failed += appendAll(batch[first].filePath, batch, first, last);
            first = last;
        }
        if (failed > 0 && m_onFailure)
            m_onFailure(failed);

        lock.lock();
        m_finished += batch.size();
        m_progress.notify_all();
    }
}

namespace {

// Says on standard error, once per run, that the log cannot be written and where; the
// entries themselves are never shown there.
void warnUnwritable(const QString &filePath, const QString &reason)
{
    static std::atomic<bool> warned{false};
    if (warned.exchange(true))
        return;
    std::fprintf(stderr, "tarvelo: cannot write the diagnostic log %s (%s); its entries are lost\n",
                 qUtf8Printable(QDir::toNativeSeparators(filePath)), qUtf8Printable(reason));
    std::fflush(stderr);
}

} // namespace

int LogWriter::appendAll(const QString &filePath, const std::deque<Job> &jobs, std::size_t first, std::size_t last)
{
    const int count = static_cast<int>(last - first);
    const QString folder = QFileInfo(filePath).absolutePath();
    if (!QDir().mkpath(folder)) {
        warnUnwritable(filePath, QStringLiteral("its folder %1 cannot be made").arg(QDir::toNativeSeparators(folder)));
        return count;
    }
    // Append mode: every entry goes behind whatever the file holds at that moment, so earlier
    // content is never overwritten, even when its end could not be found beforehand or
    // another process has written to the file meanwhile.
    QFile file(filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        warnUnwritable(filePath, file.errorString());
        return count;
    }
    QByteArray chunk;
    int pending = 0;
    int failed = 0;
    auto writeChunk = [&] {
        if (pending == 0)
            return;
        if (file.write(chunk) != chunk.size()) {
            failed += pending;
            warnUnwritable(filePath, file.errorString());
        }
        chunk.clear();
        pending = 0;
    };
    for (std::size_t i = first; i < last; ++i) {
        chunk += jobs[i].bytes;
        ++pending;
        if (chunk.size() >= (1 << 20))
            writeChunk();
    }
    writeChunk();
    file.close();
    return failed;
}

} // namespace AirLogger

#pragma once

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace AirLogger {

// The log's one writer thread: appends queued entries to their files in the order they were
// queued, so that callers never wait for the disk. Failures are reported through a handler
// that runs on the writer thread, and the first of a run also in one line on standard error
// naming the file (never an entry's text).
class LogWriter
{
public:
    // Called on the writer thread with the number of entries that did not reach their file.
    using FailureHandler = std::function<void(int failedEntries)>;

    explicit LogWriter(FailureHandler onFailure);
    // Writes what is still queued, then ends the thread.
    ~LogWriter();
    LogWriter(const LogWriter &) = delete;
    LogWriter &operator=(const LogWriter &) = delete;

    void enqueue(QString filePath, QByteArray bytes);
    // Blocks until every entry queued before the call has been written or has failed.
    // False when that took longer than the timeout.
    bool waitUntilWritten(int timeoutMs);

private:
    struct Job {
        QString filePath;
        QByteArray bytes;
    };
    void run();
    // Appends a run of entries for one file; returns how many did not reach it.
    static int appendAll(const QString &filePath, const std::deque<Job> &jobs, std::size_t first, std::size_t last);

    FailureHandler m_onFailure;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_progress;
    std::deque<Job> m_queue;
    std::uint64_t m_queued = 0;
    std::uint64_t m_finished = 0;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace AirLogger

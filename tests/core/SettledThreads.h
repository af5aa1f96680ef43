#pragma once

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

// Made first in main() of a test that makes TLS connections, so that it is destroyed last.
// Qt runs a network access manager's connections on a detached thread of its own; the
// manager's destructor waits for that thread's event loop to end, not for the thread itself,
// and OpenSSL frees the state it keeps per thread only as the thread ends. A test process
// that leaves main() at once can have LeakSanitizer look in between and report that state.
// Waiting, within a bound, until the process is back to the threads it started with closes
// the gap. Where the threads cannot be counted, nothing is waited for.
class SettledThreads
{
public:
    SettledThreads() : m_atStart(count()) {}
    ~SettledThreads()
    {
        if (m_atStart < 0)
            return;
        const QDeadlineTimer deadline(5000);
        while (count() > m_atStart && !deadline.hasExpired())
            QThread::msleep(5);
    }
    SettledThreads(const SettledThreads &) = delete;
    SettledThreads &operator=(const SettledThreads &) = delete;

private:
    static int count()
    {
        const QDir tasks(QStringLiteral("/proc/self/task"));
        return tasks.exists() ? int(tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()) : -1;
    }

    int m_atStart;
};

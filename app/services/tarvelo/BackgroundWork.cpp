#include "services/tarvelo/BackgroundWork.h"

#include <QCoreApplication>
#include <QThread>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace services::tarvelo {

namespace {

struct Job {
    std::function<void()> work;
    std::function<void()> then;
    QPointer<QObject> receiver;
    QObject *relay; // lives on the receiver's thread; outlives the worker thread
};

// The worker thread and the relays that carry continuations back. Ended by a post routine
// while the application object still exists, after the running job has finished.
class Worker
{
public:
    Worker()
    {
        m_thread = std::thread([this] { loop(); });
        if (QCoreApplication::instance())
            qAddPostRoutine(&Worker::end);
    }
    ~Worker() { stop(); }

    static Worker *&instance()
    {
        static Worker *worker = nullptr;
        return worker;
    }
    static void end()
    {
        delete instance();
        instance() = nullptr;
    }

    void post(Job job)
    {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
            ++m_given;
        }
        m_wake.notify_one();
    }

    QObject *relayFor(QThread *thread)
    {
        for (const auto &relay : m_relays)
            if (relay->thread() == thread)
                return relay.get();
        auto relay = std::make_unique<QObject>();
        relay->moveToThread(thread);
        m_relays.push_back(std::move(relay));
        return m_relays.back().get();
    }

    // The number of jobs given so far, once all of them have run.
    std::uint64_t waitForIdle()
    {
        std::unique_lock lock(m_mutex);
        const std::uint64_t target = m_given;
        m_idle.wait(lock, [&] { return m_done >= target; });
        return target;
    }

    std::uint64_t given()
    {
        std::lock_guard lock(m_mutex);
        return m_given;
    }

private:
    void loop()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;
            Job job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            job.work();
            QMetaObject::invokeMethod(
                job.relay,
                [then = std::move(job.then), receiver = job.receiver] {
                    if (receiver)
                        then();
                },
                Qt::QueuedConnection);
            lock.lock();
            ++m_done;
            m_idle.notify_all();
        }
    }

    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_jobs;
    std::uint64_t m_given = 0;
    std::uint64_t m_done = 0;
    bool m_stopping = false;
    std::vector<std::unique_ptr<QObject>> m_relays;
    std::thread m_thread;
};

Worker &worker()
{
    if (!Worker::instance())
        Worker::instance() = new Worker();
    return *Worker::instance();
}

} // namespace

void BackgroundWork::post(QObject *receiver, std::function<void()> job, std::function<void()> then)
{
    if (!receiver)
        return; // no thread to come back to (no application object)
    Worker &w = worker();
    w.post({std::move(job), std::move(then), receiver, w.relayFor(receiver->thread())});
}

void BackgroundWork::waitForIdle()
{
    if (!Worker::instance())
        return;
    // A continuation may give a further job: wait until a round gives none.
    for (;;) {
        const std::uint64_t ran = Worker::instance()->waitForIdle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        if (Worker::instance()->given() == ran)
            return;
    }
}

} // namespace services::tarvelo

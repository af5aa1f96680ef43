#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace services::tarvelo {

// One background thread for the app's heavy data work (decoding answers, writing the offline
// store, walking a tree for the audit), so the UI thread never waits for it. Jobs run one at a
// time in the order they were given; each job's continuation then runs on the thread that gave
// it (which must run an event loop), in the same order, unless its receiver is gone by then.
class BackgroundWork
{
public:
    BackgroundWork() = delete;

    template <class Result>
    static void run(QObject *receiver, std::function<Result()> job, std::function<void(Result)> then)
    {
        auto result = std::make_shared<Result>();
        post(receiver, [job = std::move(job), result] { *result = job(); },
             [then = std::move(then), result] { then(std::move(*result)); });
    }

    // Blocks until every job given so far, and the continuations they posted, have run
    // (tests and the headless tool; the app itself never waits).
    static void waitForIdle();

private:
    static void post(QObject *receiver, std::function<void()> job, std::function<void()> then);
};

} // namespace services::tarvelo

#include "remoting/SharedNetworkAccess.h"

#include "remoting/RequestTimeouts.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QThread>

QNetworkAccessManager *SharedNetworkAccess::forThisThread()
{
    // A manager may only be used on the thread it lives in, so each thread has its own.
    thread_local QPointer<QNetworkAccessManager> shared;
    if (!shared) {
        shared = new QNetworkAccessManager;
        // A request that does not set its own limit still never waits forever.
        shared->setTransferTimeout(int(RequestTimeouts::limit(RequestTimeouts::Kind::Call).count()));
        QThread *thread = QThread::currentThread();
        if (QCoreApplication *app = QCoreApplication::instance(); app && app->thread() == thread) {
            shared->setParent(app);
            // Torn down when the event loop ends rather than with the application object:
            // the manager's own network thread hands its last clean-ups back through this
            // thread's event queue, which the application still drains after aboutToQuit.
            QObject::connect(app, &QCoreApplication::aboutToQuit, shared, [manager = shared.data()] { delete manager; });
        } else {
            QObject::connect(thread, &QThread::finished, shared, &QObject::deleteLater);
        }
    }
    return shared;
}

#include "SharedNetworkAccess.h"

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
        QThread *thread = QThread::currentThread();
        if (QCoreApplication *app = QCoreApplication::instance(); app && app->thread() == thread)
            shared->setParent(app);
        else
            QObject::connect(thread, &QThread::finished, shared, &QObject::deleteLater);
    }
    return shared;
}

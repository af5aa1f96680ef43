#pragma once

class QNetworkAccessManager;

// The network access manager that requests use when their caller passes none: one per
// thread, so the data service and the gateway calls to the same server share its connection
// pool. The application thread's lives until the application's event loop ends (or, without
// one, as long as the application), another thread's until that thread finishes.
class SharedNetworkAccess
{
public:
    SharedNetworkAccess() = delete;

    [[nodiscard]] static QNetworkAccessManager *forThisThread();
};

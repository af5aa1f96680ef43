#pragma once

#include "model/RetryPause.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>

namespace flows {
class TreeRefresh;
}

namespace shell {

// The start-up synchronisation: asks the data service for the country tree, hands the answer
// to the offline store, switches the About screen out of its loading state and then asks for
// the store items. A stored tree is shown at once, before any answer, so a slow or silent
// network never holds the app up; the refresh lands behind it. A failure leaves the stored tree
// as it was; with nothing stored the About screen offers "Try again", and the request is sent
// again by itself when the network comes back, and after a growing pause.
class StartupSync : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // Whether the first tab is the selected one when the answer or the failure arrives.
    Q_PROPERTY(bool firstTabSelected READ firstTabSelected WRITE setFirstTabSelected NOTIFY firstTabSelectedChanged)
    // "pending", "answered" or "failed".
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(int storeItemsRequests READ storeItemsRequests NOTIFY storeItemsRequestsChanged)
    // Nothing is stored and the last request failed: the user may ask again.
    Q_PROPERTY(bool retryOffered READ retryOffered NOTIFY retryOfferedChanged)

public:
    explicit StartupSync(QObject *parent = nullptr);
    ~StartupSync() override;

    // The refresh under way, or the last one.
    [[nodiscard]] flows::TreeRefresh &refresh() { return *m_refresh; }

    [[nodiscard]] bool firstTabSelected() const { return m_firstTabSelected; }
    void setFirstTabSelected(bool selected);
    [[nodiscard]] QString status() const { return m_status; }
    [[nodiscard]] int storeItemsRequests() const { return m_storeItemsRequests; }
    [[nodiscard]] bool retryOffered() const { return m_retryOffered; }
    // Each handler detaches itself when it runs; the other stays attached.
    [[nodiscard]] bool listensForAnswer() const { return bool(m_resultConnection); }
    [[nodiscard]] bool listensForFailure() const { return bool(m_faultConnection); }

    // Subscribes to the refresh's answer and failure, then asks for the country tree with the
    // configured user and session. Runs once per object.
    Q_INVOKABLE void go();
    // Asks again now (the About screen's "Try again"); the loading state shows meanwhile.
    Q_INVOKABLE void tryAgain();
    void getCountries(const QString &id, const QString &sessionId);
    void ResultHandler();
    void FaultHandler();

    // The pause before the first request sent again by itself, doubling up to the longest.
    static void setRetryPauses(std::chrono::milliseconds first, std::chrono::milliseconds longest);

signals:
    void firstTabSelectedChanged();
    void statusChanged();
    void storeItemsRequestsChanged();
    void retryOfferedChanged();
    // The first tab's top screen should take this state ("AboutData", "About" or "NoData").
    void firstTabStateRequested(const QString &state);

private:
    void setStatus(const QString &status);
    void setRetryOffered(bool offered);
    void requestStoreItems();
    void showStoredTree();
    void send();
    void retryLater();

    std::unique_ptr<flows::TreeRefresh> m_refresh;
    QMetaObject::Connection m_resultConnection;
    QMetaObject::Connection m_faultConnection;
    QString m_status = QStringLiteral("pending");
    model::RetryPause m_retry;
    bool m_firstTabSelected = true;
    bool m_started = false;
    bool m_storedShown = false;
    bool m_retryOffered = false;
    bool m_asking = false; // a request is on its way
    int m_storeItemsRequests = 0;
};

} // namespace shell

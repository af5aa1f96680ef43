#pragma once

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace model {
class TreeRefresh;
}

namespace shell {

// The start-up synchronisation: asks the data service once for the country tree, hands the
// answer to the offline store, switches the About screen out of its loading state and then asks
// for the store items. A failure leaves the stored tree as it was.
class StartupSync : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // Whether the first tab is the selected one when the answer or the failure arrives.
    Q_PROPERTY(bool firstTabSelected READ firstTabSelected WRITE setFirstTabSelected NOTIFY firstTabSelectedChanged)
    // "pending", "answered" or "failed".
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(int storeItemsRequests READ storeItemsRequests NOTIFY storeItemsRequestsChanged)

public:
    explicit StartupSync(QObject *parent = nullptr);
    ~StartupSync() override;

    // The refresh that asks for the tree, holds, stores and audits it.
    [[nodiscard]] model::TreeRefresh &refresh() { return *m_refresh; }

    [[nodiscard]] bool firstTabSelected() const { return m_firstTabSelected; }
    void setFirstTabSelected(bool selected);
    [[nodiscard]] QString status() const { return m_status; }
    [[nodiscard]] int storeItemsRequests() const { return m_storeItemsRequests; }
    // Each handler detaches itself when it runs; the other stays attached.
    [[nodiscard]] bool listensForAnswer() const { return bool(m_resultConnection); }
    [[nodiscard]] bool listensForFailure() const { return bool(m_faultConnection); }

    // Subscribes to the service's answer and failure, then asks for the country tree with the
    // configured user and session. Runs once per object.
    Q_INVOKABLE void go();
    void getCountries(const QString &id, const QString &sessionId);
    void ResultHandler();
    void FaultHandler();

signals:
    void firstTabSelectedChanged();
    void statusChanged();
    void storeItemsRequestsChanged();
    // The first tab's top screen should take this state ("About" or "NoData").
    void firstTabStateRequested(const QString &state);

private:
    void setStatus(const QString &status);
    void requestStoreItems();

    std::unique_ptr<model::TreeRefresh> m_refresh;
    QMetaObject::Connection m_resultConnection;
    QMetaObject::Connection m_faultConnection;
    QString m_status = QStringLiteral("pending");
    bool m_firstTabSelected = true;
    bool m_started = false;
    int m_storeItemsRequests = 0;
};

} // namespace shell

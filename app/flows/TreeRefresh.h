#pragma once

#include "model/TreeIntake.h"

#include "services/tarvelo/Fault.h"
#include "valueObjects/RecordTypes.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>

#include <memory>

namespace services::tarvelo {
class CallResponder;
class Tarvelo;
} // namespace services::tarvelo

namespace flows {

// The one refresh of the country tree: asks the data service for it (for the changes since
// the tree held, where there is one in pieces), takes the answer in, holds it in the offline
// store with its tag, writes it to the device and audits it. The shell's start, both forms
// and the headless tool use it. Refreshes run one after another in the order they were
// started, so each applies its answer to the tree the one before it left.
class TreeRefresh : public QObject
{
    Q_OBJECT

public:
    explicit TreeRefresh(QObject *parent = nullptr, QNetworkAccessManager *network = nullptr);
    ~TreeRefresh() override;

    // Asks with these identifiers once the refreshes started before this one have ended.
    void start(const QString &userId, const QString &sessionId);
    // With GlobalSettings.UserID and GlobalSettings.SessionID.
    void start();

    // After answered(): the tree now held, how much of it there is, and whether the device copy
    // was written.
    [[nodiscard]] const valueObjects::CountryTree &tree() const { return m_tree; }
    [[nodiscard]] const model::TreeCounts &counts() const { return m_counts; }
    [[nodiscard]] bool written() const { return m_written; }
    // Whether the answer was a whole tree, the changes since the one held, or "not modified".
    [[nodiscard]] model::TreeIntakeResult::Kind answerKind() const { return m_kind; }
    // After failed(): why.
    [[nodiscard]] const services::tarvelo::Fault &fault() const { return m_fault; }

signals:
    // The answer is held, stored (or kept in memory when the device refused) and audited.
    void answered();
    // The request failed; the stored tree stays as it was.
    void failed();

private:
    void send();
    void resultHandler();
    void faultHandler(const services::tarvelo::Fault &fault);
    void end();

    QPointer<QNetworkAccessManager> m_network;
    QString m_userId;
    QString m_sessionId;
    // The data service object must live until its answer arrives: destroying it aborts the call.
    std::unique_ptr<services::tarvelo::Tarvelo> m_service;
    std::unique_ptr<services::tarvelo::CallResponder> m_getCountriesResult;
    QMetaObject::Connection m_resultConnection;
    QMetaObject::Connection m_faultConnection;
    valueObjects::CountryTree m_tree;
    model::TreeCounts m_counts;
    bool m_written = false;
    model::TreeIntakeResult::Kind m_kind = model::TreeIntakeResult::Kind::Whole;
    services::tarvelo::Fault m_fault;
    bool m_queued = false;
};

} // namespace flows

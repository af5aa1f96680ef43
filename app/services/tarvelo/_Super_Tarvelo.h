#pragma once

#include "services/tarvelo/AsyncToken.h"
#include "services/tarvelo/Fault.h"
#include "services/tarvelo/JsonFilter.h"
#include "services/tarvelo/Operation.h"

#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace platform {
struct TreeIndex;
}

class QNetworkAccessManager;

namespace services::tarvelo {

class HeldTree;
class JsonFilter;
class ReplyReader;
class TreeDownload;
class XmlFilter;
struct TreeIntakeResult;

// The data service client: a fixed table of nine operations, each a method that sends one
// asynchronous HTTP request and returns its handle at once. Completion is announced by this
// object: result() after every holder bound to the handle has the decoded answer, or fault().
class _Super_Tarvelo : public QObject
{
    Q_OBJECT

public:
    // The answers this client reads are bounded; a larger one is a fault.
    static constexpr qint64 MaxAnswerBytes = 256 * 1024 * 1024;
    static constexpr const char *FacebookOAuthUrl = "https://www.facebook.com/dialog/oauth";

    ~_Super_Tarvelo() override;

    // Scheme and host (optionally a path) of the data service, the same for every service
    // object: the configuration key DataServiceBaseUrl unless set here.
    [[nodiscard]] static QString DataServiceBaseUrl();
    // A null text returns to the configured value. Takes effect for service objects made later.
    static void setDataServiceBaseUrl(const QString &url);

    // The filters every operation of every service object uses.
    [[nodiscard]] static const JsonFilter &jsonFilter();
    [[nodiscard]] static const XmlFilter &xmlFilter();

    [[nodiscard]] const QList<Operation> &operations() const { return m_operations; }
    [[nodiscard]] const Operation *operation(const QString &name) const;
    [[nodiscard]] bool isInitialized() const { return m_initialized; }

    // Lowers (or raises) the answer size bound of this object, MaxAnswerBytes by default. The
    // country tree streams into the offline store and has no bound unless one is set here.
    void setMaxAnswerBytes(qint64 bytes)
    {
        m_maxAnswerBytes = bytes;
        m_treeMaxBytes = bytes;
    }
    [[nodiscard]] qint64 maxAnswerBytes() const { return m_maxAnswerBytes; }

    // The tree the country tree is asked for on condition of and taken in against (the app's
    // offline tree). Without one, getCountries fails before anything is sent.
    void setHeldTree(std::shared_ptr<const HeldTree> held) { m_heldTree = std::move(held); }
    [[nodiscard]] const std::shared_ptr<const HeldTree> &heldTree() const { return m_heldTree; }

    // The operations, in the table's order.
    AsyncTokenPtr getSites(const QString &id, const QString &sessionId);
    AsyncTokenPtr getUser(const QString &id, const QString &sessionId);
    AsyncTokenPtr login(const QString &clientId, const QString &redirectUri);
    AsyncTokenPtr setSightings(const QString &id, const QString &sessionId);
    AsyncTokenPtr getSighting(const QString &id, const QString &sessionId, const QString &site, const QString &comment);
    AsyncTokenPtr setSighting(const QString &id, const QString &sessionId, const QString &site, const QString &comment);
    AsyncTokenPtr setSight(const QString &sites, const QString &id, const QString &comment);
    AsyncTokenPtr saveIT(const QString &mirt);
    AsyncTokenPtr getCountries(const QString &id, const QString &sessionId);

    // Sends an operation by name, the values paired with its argument names by position.
    AsyncTokenPtr send(const QString &operationName, const QStringList &arguments);

signals:
    void result(const QVariant &result, const services::tarvelo::AsyncTokenPtr &token);
    void fault(const services::tarvelo::Fault &fault, const services::tarvelo::AsyncTokenPtr &token);

protected:
    // Builds the operation table. The most derived class calls initialize() when it is
    // constructed, so that its preInitializeService() is the one that runs.
    explicit _Super_Tarvelo(QNetworkAccessManager *network = nullptr, QObject *parent = nullptr);

    // Calls preInitializeService(), then finishes the initialisation.
    void initialize();
    // A hook between building the table and finishing the initialisation; does nothing here.
    virtual void preInitializeService();

private:
    // One request as it went out, kept for asking again without a condition.
    struct Sent {
        QNetworkRequest request; // without If-None-Match
        QByteArray form;
        QByteArray heldTag; // the tag sent in If-None-Match; empty when none was
        // The pieces of the tree that tag names, when the changes since it were asked for.
        std::shared_ptr<const platform::TreeIndex> heldIndex;
    };
    void dispatch(const Operation &op, Sent sent, const AsyncTokenPtr &token, bool mayRevalidate);
    void completed(ReplyReader &reader, const Operation &op, const Sent &sent, const AsyncTokenPtr &token);
    void treeCompleted(TreeDownload &download, const Operation &op, const Sent &sent, const AsyncTokenPtr &token);
    void heldTreeStands(const Operation &op, const Sent &sent, const AsyncTokenPtr &token, const QByteArray &answerTag);
    void deliverTree(const std::shared_ptr<TreeIntakeResult> &intake, const QString &operation, int status,
                     const QByteArray &entityTag, const AsyncTokenPtr &token);
    void announce(const Decoded<QVariant> &decoded, const QString &operation, int status, const QByteArray &entityTag,
                  const AsyncTokenPtr &token);
    void failLater(const Fault &fault, const AsyncTokenPtr &token);

    QList<Operation> m_operations;
    QPointer<QNetworkAccessManager> m_network;
    std::shared_ptr<const HeldTree> m_heldTree;
    qint64 m_maxAnswerBytes = MaxAnswerBytes;
    qint64 m_treeMaxBytes = -1;
    bool m_initialized = false;
};

} // namespace services::tarvelo

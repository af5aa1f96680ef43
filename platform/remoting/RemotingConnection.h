#pragma once

#include "amf/Value.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <string>

class QNetworkAccessManager;
class QNetworkReply;

// One AMF remoting connection to a gateway: sends calls as HTTP POSTs of AMF packets and hands
// each answer to the call's result or fault callback. Made anew for every call; it deletes itself
// once its calls have ended, so nobody closes or deletes it.
class RemotingConnection : public QObject
{
    Q_OBJECT

public:
    using Callback = std::function<void(const amf::Value &)>;

    // Status code reported when a request or its answer did not get through: no usable gateway
    // address, no connection, no answer within the call's time limit or an answer below the
    // progress floor (RequestTimeouts), HTTP
    // error status, oversize or undecodable answer, or an answer that does not answer this call.
    static inline const QString CallFailed = QStringLiteral("NetConnection.Call.Failed");

    // Answers larger than this are cut off and count as failed calls.
    static constexpr qint64 DefaultMaxAnswerBytes = 16 * 1024 * 1024;

    // Uses the given network access manager, or the one shared by the thread (SharedNetworkAccess).
    explicit RemotingConnection(QNetworkAccessManager *network = nullptr, QObject *parent = nullptr);
    ~RemotingConnection() override;

    // Remembers the gateway address; only http and https addresses are used.
    void connectTo(const QUrl &gateway);
    [[nodiscard]] QUrl gateway() const { return gateway_; }

    // Sends "service.method" with one argument object. Exactly one of: onResult with the answer
    // body, onFault with the gateway's fault object, or a CallFailed status report.
    // All reports arrive later from the event loop, never from within call().
    void call(const QString &remoteMethod, const amf::Value &argumentObject, Callback onResult,
              Callback onFault);

    void setMaxAnswerBytes(qint64 bytes) { maxAnswerBytes_ = bytes; }
    [[nodiscard]] qint64 maxAnswerBytes() const { return maxAnswerBytes_; }

signals:
    void statusReported(const QString &code);
    void ioErrorReported(const QString &text);

private:
    void finishReply(QNetworkReply *reply, const QString &remoteMethod, const std::string &responseUri,
                     const Callback &onResult, const Callback &onFault, bool tooLarge);
    void failLater(const QString &remoteMethod, const char *reason);
    // Reports the failed call; false when a listener deleted this connection meanwhile.
    bool reportCallFailed();
    void callEnded();
    [[nodiscard]] QNetworkAccessManager *network();

    QPointer<QNetworkAccessManager> network_;
    QUrl gateway_;
    unsigned counter_ = 0;
    int pending_ = 0;
    qint64 maxAnswerBytes_ = DefaultMaxAnswerBytes;
    QList<QPointer<QNetworkReply>> replies_;
};

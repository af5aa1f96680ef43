#include "remoting/RemotingConnection.h"

#include "remoting/ProgressWatch.h"
#include "remoting/RequestTimeouts.h"
#include "remoting/SharedNetworkAccess.h"

#include "amf/Codec.h"
#include "amf/Packet.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

Q_LOGGING_CATEGORY(lcRemoting, "tarvelo.remoting")

namespace {

std::span<const std::uint8_t> asBytes(const QByteArray &b)
{
    return {reinterpret_cast<const std::uint8_t *>(b.constData()), static_cast<std::size_t>(b.size())};
}

} // namespace

RemotingConnection::RemotingConnection(QNetworkAccessManager *network, QObject *parent)
    : QObject(parent), network_(network)
{
}

RemotingConnection::~RemotingConnection()
{
    // Only reached early when someone deletes a connection with calls still running.
    for (const QPointer<QNetworkReply> &reply : std::as_const(replies_)) {
        if (reply) {
            reply->disconnect(this);
            reply->abort();
            reply->deleteLater();
        }
    }
}

QNetworkAccessManager *RemotingConnection::network()
{
    return network_ ? network_.data() : SharedNetworkAccess::forThisThread();
}

void RemotingConnection::connectTo(const QUrl &gateway)
{
    gateway_ = gateway;
}

void RemotingConnection::call(const QString &remoteMethod, const amf::Value &argumentObject,
                              Callback onResult, Callback onFault)
{
    ++pending_;
    const unsigned number = ++counter_;

    // Only web addresses: a gateway setting must not make us read local files or other schemes.
    const QString scheme = gateway_.scheme();
    if (!gateway_.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || gateway_.host().isEmpty()) {
        failLater(remoteMethod, "no usable gateway address");
        return;
    }

    const amf::Packet packet = amf::makeRequest(remoteMethod.toStdString(), number, argumentObject);
    const std::vector<std::uint8_t> body = amf::encodePacket(packet);
    if (body.empty()) {
        failLater(remoteMethod, "the call cannot be encoded");
        return;
    }

    QNetworkRequest request(gateway_);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-amf"));
    request.setRawHeader("Accept", "application/x-amf");
    // A silent gateway ends the call as failed (an I/O error, then CallFailed).
    RequestTimeouts::apply(request, RequestTimeouts::Kind::Call);
    QNetworkReply *reply = network()->post(
        request, QByteArray(reinterpret_cast<const char *>(body.data()), qsizetype(body.size())));
    replies_.append(reply);
    ProgressWatch::watch(reply);

    // Stop reading as soon as the answer is known to be too large, from its announced length
    // or from what has arrived.
    auto tooLarge = std::make_shared<bool>(false);
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, reply, tooLarge](qint64 received, qint64 total) {
                if (!*tooLarge && (received > maxAnswerBytes_ || total > maxAnswerBytes_)) {
                    *tooLarge = true;
                    reply->abort();
                }
            });
    const std::string responseUri = packet.messages.front().responseUri;
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, remoteMethod, responseUri, onResult = std::move(onResult),
             onFault = std::move(onFault), tooLarge] {
                finishReply(reply, remoteMethod, responseUri, onResult, onFault, *tooLarge);
            });
}

void RemotingConnection::finishReply(QNetworkReply *reply, const QString &remoteMethod,
                                     const std::string &responseUri, const Callback &onResult,
                                     const Callback &onFault, bool tooLarge)
{
    replies_.removeAll(reply);
    reply->deleteLater();
    QPointer<RemotingConnection> self(this);

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An error with an HTTP status means the gateway answered with an error status; Qt's
    // connection and proxy errors (below 200), or no status at all, mean that the request or its
    // answer did not get through (refused, broken off mid-answer, TLS failure).
    const int error = reply->error();
    const bool transportFailed = error != QNetworkReply::NoError && (status == 0 || error < 200);
    if (tooLarge || reply->bytesAvailable() > maxAnswerBytes_) {
        qCDebug(lcRemoting) << "call" << remoteMethod << "failed: answer too large";
        if (reportCallFailed())
            callEnded();
        return;
    }
    if (transportFailed) {
        // Nothing came back from the gateway: the connection failed or broke off.
        const QString why = ProgressWatch::endedTooSlow(reply) ? ProgressWatch::TooSlow : reply->errorString();
        qCDebug(lcRemoting) << "call" << remoteMethod << "failed:" << why;
        emit ioErrorReported(why);
        if (self && reportCallFailed())
            callEnded();
        return;
    }
    if (error != QNetworkReply::NoError || status < 200 || status > 299) {
        qCDebug(lcRemoting) << "call" << remoteMethod << "failed: HTTP status" << status;
        if (reportCallFailed())
            callEnded();
        return;
    }

    const QByteArray body = reply->readAll();
    const auto decoded = amf::decodePacket(asBytes(body));
    if (!decoded.ok()) {
        qCDebug(lcRemoting) << "call" << remoteMethod << "failed: unreadable answer:"
                            << decoded.error().message.c_str() << "at byte" << decoded.error().offset;
        if (reportCallFailed())
            callEnded();
        return;
    }

    // Answers are matched by their number; suffixes other than result and status are ignored.
    for (const amf::Message &m : decoded.value().messages) {
        const auto target = amf::splitAnswerTarget(m.targetUri);
        if (!target || target->responseUri != responseUri)
            continue;
        if (target->suffix == "onResult") {
            if (onResult)
                onResult(m.body);
        } else if (target->suffix == "onStatus") {
            if (onFault)
                onFault(m.body);
        } else {
            continue;
        }
        if (self)
            callEnded();
        return;
    }
    qCDebug(lcRemoting) << "call" << remoteMethod << "failed: the answer holds no answer to it";
    if (reportCallFailed())
        callEnded();
}

void RemotingConnection::failLater(const QString &remoteMethod, const char *reason)
{
    qCDebug(lcRemoting) << "call" << remoteMethod << "failed:" << reason;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (reportCallFailed())
                callEnded();
        },
        Qt::QueuedConnection);
}

bool RemotingConnection::reportCallFailed()
{
    QPointer<RemotingConnection> self(this);
    emit statusReported(CallFailed);
    return !self.isNull();
}

void RemotingConnection::callEnded()
{
    if (--pending_ == 0)
        deleteLater();
}

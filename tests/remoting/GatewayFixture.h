/*
 * Listens on a free loopback port, gathers each connection's bytes until one whole HTTP request is
 * there, stores it and writes back a prepared reply. All of this happens in signal handlers, so
 * the owning thread must spin its event loop before a request shows up in requests(). Replies are
 * matched to requests by count across all connections, so they have to be added before the request
 * they are meant for arrives.
 */
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <memory>

// A small HTTP server on 127.0.0.1 standing in for the gateway: records each request and
// answers it with the next prepared reply, or breaks the connection off.
class GatewayFixture
{
public:
    enum class Behaviour { Answer, CloseBeforeAnswer, CloseMidAnswer };

    struct Reply
    {
        int status = 200;
        QByteArray body;
        Behaviour behaviour = Behaviour::Answer;
    };

    struct Request
    {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    GatewayFixture()
    {
        // No port is given, so the system picks a free one; url() reads it back from the server.
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = server_.nextPendingConnection())
                serve(socket);
        });
    }

    [[nodiscard]] QUrl url() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/gateway.php").arg(server_.serverPort()));
    }

    // Replies are used in order; the last one answers every further request.
    void addReply(Reply reply) { replies_.append(std::move(reply)); }

    [[nodiscard]] const QList<Request> &requests() const { return requests_; }

private:
    void serve(QTcpSocket *socket)
    {
        // Shared because the readyRead handler outlives serve() and a request may arrive in
        // several pieces.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            Request request;
            const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.path = first.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                           lines[i].mid(colon + 1).trimmed());
            }
            // A missing Content-Length yields 0, so such a request counts as complete right after
            // its headers. With headerEnd 120 and a length of 64, parsing waits until 188 bytes
            // are buffered.
            const qsizetype length = request.headers.value("content-length").toLongLong();
            if (buffer->size() < headerEnd + 4 + length)
                return;
            request.body = buffer->mid(headerEnd + 4, length);
            buffer->clear();
            requests_.append(request);
            // The request is already stored, so the first one takes index 0. With two replies, a
            // third request asks for index 2 and falls back to index 1; with none, a default Reply
            // gives status 200 and an empty body.
            answer(socket, replies_.value(requests_.size() - 1, replies_.value(replies_.size() - 1)));
        });
    }

    static void answer(QTcpSocket *socket, const Reply &reply)
    {
        if (reply.behaviour == Behaviour::CloseBeforeAnswer) {
            socket->disconnectFromHost();
            return;
        }
        // For CloseMidAnswer a 40-byte body is announced as 140, so the client is still waiting
        // for 100 bytes when the connection ends.
        const qsizetype announced = reply.body.size()
                                    + (reply.behaviour == Behaviour::CloseMidAnswer ? 100 : 0);
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n"
                          "Content-Type: application/x-amf\r\n"
                          "Content-Length: " + QByteArray::number(announced) + "\r\n"
                          "Connection: close\r\n\r\n";
        socket->write(head + reply.body);
        // disconnectFromHost() closes only after the pending bytes are written, so the reply is
        // not cut short here.
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QList<Reply> replies_;
    QList<Request> requests_;
};

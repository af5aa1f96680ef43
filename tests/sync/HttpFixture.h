/*
 * Listens on a loopback port and, for each connection, gathers bytes up to the blank line that
 * ends the request head, notes the first line, sends the current answer and closes. The answer is
 * looked up when the reply is written, so answer() must be called before the request arrives.
 * Everything runs on the event loop of the owning thread, which has to keep turning while a client
 * waits.
 */
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

// A one-answer-fits-all HTTP server on 127.0.0.1 for tests: every request gets the status
// and body set here, and the request lines are kept for inspection.
class HttpFixture : public QObject
{
public:
    HttpFixture()
    {
        // Port 0 lets the system pick a free one; port() reports it.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections.
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    [[nodiscard]] quint16 port() const { return m_server.serverPort(); }
    [[nodiscard]] QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }
    [[nodiscard]] const QList<QByteArray> &requestLines() const { return m_requestLines; }

    void answer(int status, QByteArray body)
    {
        m_status = status;
        m_body = std::move(body);
    }

private:
    void serve(QTcpSocket *socket)
    {
        auto *buffer = new QByteArray;
        connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
            delete buffer;
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            // The head can arrive in pieces; wait for the rest.
            if (end < 0)
                return;
            m_requestLines.append(buffer->left(buffer->indexOf("\r\n")));
            buffer->clear();
            const QByteArray head = "HTTP/1.1 " + QByteArray::number(m_status) + " Fixture\r\n"
                                    "Content-Type: application/json\r\nConnection: close\r\n"
                                    "Content-Length: " + QByteArray::number(m_body.size()) + "\r\n\r\n";
            socket->write(head + m_body);
            // Closes only after the pending bytes are written.
            socket->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    int m_status = 200;
    QByteArray m_body;
    QList<QByteArray> m_requestLines;
};

#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <functional>
#include <memory>

// A minimal HTTP/1.1 server on 127.0.0.1 for tests: records each request and answers it with
// what the test set, or breaks the connection off. One request per connection; the connection
// closes after the answer.
class HttpFixture
{
public:
    // How an answer goes out: whole, broken off before the end its head announced, not at all
    // (the connection closes once the request is in), or never (the connection stays open and
    // silent, as with a server that hangs).
    enum class Ending { Whole, CloseMidAnswer, CloseBeforeAnswer, Never };

    struct Request {
        QByteArray method;
        QByteArray target; // path and query as sent
        QByteArray path;
        QByteArray query;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body{};

        // Form parameters of the query (GET) or body (POST), decoded.
        [[nodiscard]] QList<std::pair<QString, QString>> form() const
        {
            QByteArray encoded = method == "GET" ? query : body;
            encoded.replace('+', ' ');
            QList<std::pair<QString, QString>> out;
            for (const QByteArray &pair : encoded.split('&')) {
                if (pair.isEmpty())
                    continue;
                const qsizetype eq = pair.indexOf('=');
                out.append({QString::fromUtf8(QByteArray::fromPercentEncoding(pair.left(eq))),
                            QString::fromUtf8(QByteArray::fromPercentEncoding(eq < 0 ? QByteArray() : pair.mid(eq + 1)))});
            }
            return out;
        }
    };

    // How an answer goes out in time: at once, or `bytes` of it every `everyMs` milliseconds,
    // either from its body's first byte or (`head`) from the first byte of its head.
    struct Pace {
        qsizetype bytes = 0; // 0: at once
        int everyMs = 0;
        bool head = false;
    };

    struct Response {
        int status = 200;
        QByteArray body{};
        QByteArray contentType = "application/json";
        bool announceLength = true; // without it the body ends when the connection closes
        Ending ending = Ending::Whole;
        QList<std::pair<QByteArray, QByteArray>> headers{}; // further header lines
        Pace pace{};
    };

    HttpFixture()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                accept(socket);
        });
    }

    // A port on 127.0.0.1 where nothing listens (it was free a moment ago): connections to it
    // are refused. 0 when no port could be had.
    [[nodiscard]] static quint16 closedPort()
    {
        QTcpServer probe;
        return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
    }

    [[nodiscard]] bool isListening() const { return m_server.isListening(); }
    [[nodiscard]] QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

    // Every request gets this answer.
    void respond(Response response)
    {
        m_handler = [response](const Request &) { return response; };
    }
    void respond(std::function<Response(const Request &)> handler) { m_handler = std::move(handler); }

    [[nodiscard]] const QList<Request> &requests() const { return m_requests; }

private:
    void accept(QTcpSocket *socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            Request request;
            const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
            const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
            request.method = requestLine.value(0);
            request.target = requestLine.value(1);
            const qsizetype q = request.target.indexOf('?');
            request.path = q < 0 ? request.target : request.target.left(q);
            request.query = q < 0 ? QByteArray() : request.target.mid(q + 1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            const qsizetype length = request.headers.value("content-length", "0").toLongLong();
            if (buffer->size() < headerEnd + 4 + length)
                return; // the body is still coming
            request.body = buffer->mid(headerEnd + 4, length);
            m_requests.append(request);
            const Response response = m_handler ? m_handler(request) : Response{404, {}, "text/plain", true};
            if (response.ending == Ending::CloseBeforeAnswer) {
                socket->disconnectFromHost();
                return;
            }
            if (response.ending == Ending::Never)
                return;

            QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
            out += "Content-Type: " + response.contentType + "\r\n";
            // Broken off mid-answer: the head announces 100 bytes more than are sent.
            const qsizetype announced = response.body.size() + (response.ending == Ending::CloseMidAnswer ? 100 : 0);
            if (response.announceLength)
                out += "Content-Length: " + QByteArray::number(announced) + "\r\n";
            for (const auto &[name, value] : response.headers)
                out += name + ": " + value + "\r\n";
            out += "Connection: close\r\n\r\n";
            out += response.body;
            if (response.pace.bytes <= 0) {
                socket->write(out);
                socket->disconnectFromHost();
                return;
            }
            const qsizetype from = response.pace.head ? 0 : out.size() - response.body.size();
            socket->write(out.left(from));
            auto *timer = new QTimer(socket);
            QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, out, at = from, step = response.pace.bytes]() mutable {
                socket->write(out.mid(at, step));
                at += step;
                if (at >= out.size()) {
                    timer->stop();
                    socket->disconnectFromHost();
                }
            });
            timer->start(response.pace.everyMs);
        });
    }

    QTcpServer m_server;
    std::function<Response(const Request &)> m_handler;
    QList<Request> m_requests;
};

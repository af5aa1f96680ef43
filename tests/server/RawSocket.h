#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

// One TCP connection to 127.0.0.1 that sends exactly the bytes it is given: for requests no
// well-behaved HTTP client would send (dribbled, pipelined, mis-framed).
class RawSocket
{
public:
    explicit RawSocket(int port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(quint16(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
        if (m_fd >= 0) {
            const int one = 1;
            ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        }
    }
    ~RawSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RawSocket(const RawSocket &) = delete;
    RawSocket &operator=(const RawSocket &) = delete;

    [[nodiscard]] bool isConnected() const { return m_fd >= 0; }

    // Sends all of it; false when the server stopped taking bytes (closed, reset) or did not
    // take them within the limit.
    bool send(const QByteArray &bytes, int limitMs = 20000)
    {
        QDeadlineTimer deadline(limitMs);
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            pollfd p { m_fd, POLLOUT, 0 };
            if (::poll(&p, 1, int(qMax<qint64>(0, deadline.remainingTime()))) <= 0)
                return false;
            const ssize_t n = ::send(m_fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    }

    // Reads what has come and waits up to the limit for more; false once the server closed
    // the connection (or reset it).
    bool receive(int limitMs)
    {
        pollfd p { m_fd, POLLIN, 0 };
        if (::poll(&p, 1, limitMs) <= 0)
            return true;
        char buffer[65536];
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            m_closed = true;
            return false;
        }
        m_received.append(buffer, n);
        return true;
    }

    // Reads until the server closes the connection or the limit passes; true when closed.
    bool readUntilClosed(int limitMs = 20000)
    {
        QDeadlineTimer deadline(limitMs);
        while (!m_closed && !deadline.hasExpired())
            receive(int(qMax<qint64>(1, deadline.remainingTime())));
        return m_closed;
    }

    // True once the server has closed its side; does not wait.
    bool closedByServer()
    {
        while (!m_closed) {
            pollfd p { m_fd, POLLIN, 0 };
            if (::poll(&p, 1, 0) <= 0)
                break;
            receive(0);
        }
        return m_closed;
    }

    // One complete HTTP answer: its status and body.
    struct Answer
    {
        int status = 0;
        QByteArray head;
        QByteArray body;
    };

    // Waits for `count` complete answers (framed by Content-Length) or the limit.
    QList<Answer> answers(int count, int limitMs = 20000)
    {
        QDeadlineTimer deadline(limitMs);
        QList<Answer> out = parsedAnswers();
        while (out.size() < count && !m_closed && !deadline.hasExpired()) {
            receive(int(qMax<qint64>(1, deadline.remainingTime())));
            out = parsedAnswers();
        }
        return out;
    }

    [[nodiscard]] const QByteArray &received() const { return m_received; }

private:
    QList<Answer> parsedAnswers() const
    {
        QList<Answer> out;
        qsizetype at = 0;
        while (true) {
            const qsizetype headEnd = m_received.indexOf("\r\n\r\n", at);
            if (headEnd < 0)
                break;
            Answer a;
            a.head = m_received.mid(at, headEnd - at);
            a.status = a.head.mid(9, 3).toInt();
            qsizetype length = 0;
            for (const QByteArray &line : a.head.split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            if (m_received.size() < headEnd + 4 + length)
                break;
            a.body = m_received.mid(headEnd + 4, length);
            at = headEnd + 4 + length;
            out << a;
        }
        return out;
    }

    int m_fd = -1;
    bool m_closed = false;
    QByteArray m_received;
};

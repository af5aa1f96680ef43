#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// Relays libpq connections to a test PostgreSQL through a Unix socket of its own and, when
// asked, breaks the connection of the next write transaction at its COMMIT: either before
// the COMMIT reaches the server (nothing is written), or once the server has committed and
// answered (written, but the client never hears so). The client sees the same thing both
// times, a connection lost during COMMIT; nothing else is ever changed.
class PgCommitLosingProxy
{
public:
    enum class Loss { None, BeforeCommit, AfterCommit };

    // `serverSocket`: the server's socket file (.../.s.PGSQL.PORT).
    explicit PgCommitLosingProxy(QString serverSocket)
        : m_serverSocket(std::move(serverSocket))
        , m_dir(QStringLiteral("/tmp/tarvelo-proxy-XXXXXX"))
    {
    }
    ~PgCommitLosingProxy()
    {
        if (m_thread.joinable()) {
            const char stop = 's';
            (void)::write(m_wake[1], &stop, 1);
            m_thread.join();
        }
        for (Link &link : m_links)
            closeLink(link);
        for (int fd : { m_listener, m_wake[0], m_wake[1] }) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    PgCommitLosingProxy(const PgCommitLosingProxy &) = delete;
    PgCommitLosingProxy &operator=(const PgCommitLosingProxy &) = delete;

    bool start()
    {
        if (!m_dir.isValid() || ::pipe(m_wake) != 0)
            return false;
        const std::string path = m_dir.filePath(QStringLiteral(".s.PGSQL.%1").arg(kPort)).toStdString();
        sockaddr_un address {};
        if (path.size() >= sizeof(address.sun_path))
            return false;
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0
            || ::listen(m_listener, 64) != 0)
            return false;
        m_thread = std::thread([this] { relay(); });
        return true;
    }

    // A libpq URI of one database, through the proxy.
    [[nodiscard]] QString uri(const QString &database) const
    {
        return QStringLiteral("postgresql:///") + database + QStringLiteral("?host=")
            + QString::fromLatin1(QUrl::toPercentEncoding(m_dir.path())) + QStringLiteral("&port=%1&user=tarvelo").arg(kPort);
    }

    // The next COMMIT of a transaction begun with a plain BEGIN (the store's writes; its
    // read snapshots begin otherwise) is lost this way; later ones pass.
    void loseNextCommit(Loss loss) { m_armed = loss; }
    // How many COMMITs were lost so far: counted before the client sees its connection end.
    [[nodiscard]] int losses() const { return m_losses; }

private:
    static constexpr int kPort = 5432;

    // One client connection and its own connection to the server.
    struct Link
    {
        int client = -1;
        int server = -1;
        std::string fromClient; // the start of a message not yet whole
        std::string fromServer; // only while the answer to a COMMIT is swallowed
        bool started = false; // past the start-up packet
        bool inWriteTransaction = false;
        bool swallowingCommitAnswer = false;
    };

    static bool sendAll(int fd, const char *data, std::size_t size)
    {
        while (size > 0) {
            const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            data += n;
            size -= std::size_t(n);
        }
        return true;
    }

    static std::uint32_t bigEndian32(const char *p)
    {
        const auto *u = reinterpret_cast<const unsigned char *>(p);
        return (std::uint32_t(u[0]) << 24) | (std::uint32_t(u[1]) << 16) | (std::uint32_t(u[2]) << 8) | u[3];
    }

    static void closeLink(Link &link)
    {
        for (int *fd : { &link.client, &link.server }) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
    }

    void accept()
    {
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        const std::string path = m_serverSocket.toStdString();
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), std::min(path.size() + 1, sizeof(address.sun_path) - 1));
        const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (server < 0 || ::connect(server, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
            ::close(client);
            if (server >= 0)
                ::close(server);
            return;
        }
        Link link;
        link.client = client;
        link.server = server;
        m_links.push_back(std::move(link));
    }

    // Passes the client's whole messages on, looking at each simple query.
    void fromClient(Link &link, const char *data, std::size_t size)
    {
        link.fromClient.append(data, size);
        for (;;) {
            std::string &buffer = link.fromClient;
            // Start-up packets have no type byte; an SSL or GSS request comes before the real one.
            const std::size_t head = link.started ? 5 : 4;
            if (buffer.size() < head)
                return;
            const std::size_t length = (link.started ? 1 : 0) + bigEndian32(buffer.data() + head - 4);
            if (length < head || buffer.size() < length)
                return;
            const std::string message = buffer.substr(0, length);
            buffer.erase(0, length);
            if (!link.started) {
                const std::uint32_t code = length >= 8 ? bigEndian32(message.data() + 4) : 0;
                link.started = code != 80877103 && code != 80877104;
            } else if (message[0] == 'Q') {
                const std::string query(message.c_str() + 5);
                if (query == "COMMIT" && link.inWriteTransaction) {
                    const Loss loss = m_armed.exchange(Loss::None);
                    if (loss == Loss::BeforeCommit) {
                        ++m_losses;
                        closeLink(link);
                        return;
                    }
                    link.swallowingCommitAnswer = loss == Loss::AfterCommit;
                }
                if (query.starts_with("BEGIN"))
                    link.inWriteTransaction = query == "BEGIN";
                else if (query == "COMMIT" || query == "ROLLBACK")
                    link.inWriteTransaction = false;
            }
            if (!sendAll(link.server, message.data(), message.size())) {
                closeLink(link);
                return;
            }
        }
    }

    // Passes the server's bytes on, except the answer to a COMMIT being lost: once its
    // ReadyForQuery came, the transaction is committed and both sides are cut.
    void fromServer(Link &link, const char *data, std::size_t size)
    {
        if (!link.swallowingCommitAnswer) {
            if (!sendAll(link.client, data, size))
                closeLink(link);
            return;
        }
        link.fromServer.append(data, size);
        std::size_t at = 0;
        while (link.fromServer.size() - at >= 5) {
            const std::size_t length = 1 + bigEndian32(link.fromServer.data() + at + 1);
            if (link.fromServer.size() - at < length)
                break;
            if (link.fromServer[at] == 'Z') {
                ++m_losses;
                closeLink(link);
                return;
            }
            at += length;
        }
        link.fromServer.erase(0, at);
    }

    void relay()
    {
        std::vector<char> buffer(1 << 16);
        for (;;) {
            std::vector<pollfd> fds { { m_wake[0], POLLIN, 0 }, { m_listener, POLLIN, 0 } };
            for (const Link &link : m_links) {
                fds.push_back({ link.client, POLLIN, 0 });
                fds.push_back({ link.server, POLLIN, 0 });
            }
            if (::poll(fds.data(), fds.size(), -1) < 0)
                continue;
            if (fds[0].revents)
                return;
            const std::size_t linkCount = m_links.size();
            for (std::size_t i = 0; i < linkCount; ++i) {
                Link &link = m_links[i];
                for (const bool clientSide : { true, false }) {
                    const pollfd &p = fds[2 + 2 * i + (clientSide ? 0 : 1)];
                    const int fd = clientSide ? link.client : link.server;
                    if (fd < 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR)))
                        continue;
                    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
                    if (n <= 0)
                        closeLink(link);
                    else if (clientSide)
                        fromClient(link, buffer.data(), std::size_t(n));
                    else
                        fromServer(link, buffer.data(), std::size_t(n));
                }
            }
            std::erase_if(m_links, [](const Link &link) { return link.client < 0; });
            if (fds[1].revents & POLLIN)
                accept();
        }
    }

    QString m_serverSocket;
    QTemporaryDir m_dir;
    int m_listener = -1;
    int m_wake[2] = { -1, -1 };
    std::thread m_thread;
    std::vector<Link> m_links; // the relay thread's alone
    std::atomic<Loss> m_armed { Loss::None };
    std::atomic<int> m_losses { 0 };
};

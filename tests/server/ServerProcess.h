#pragma once

#include "amf/Amf.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPair>
#include <QProcess>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

#include <optional>

// Runs the real tarvelo-server binary on 127.0.0.1 with a temporary database, and talks
// to it over HTTP the way the app does.
class ServerProcess
{
public:
    // A fresh SQLite database in a temporary folder; the folder goes away with the object.
    ServerProcess() { m_dbPath = m_dir.filePath(QStringLiteral("tarvelo.db")); }
    // The given database: a file, or a PostgreSQL URI shared with other processes.
    explicit ServerProcess(const QString &database)
        : m_dbPath(database)
    {
    }
    ~ServerProcess() { stop(); }

    [[nodiscard]] QString databasePath() const { return m_dbPath; }
    [[nodiscard]] int port() const { return m_port; }

    // Runs one subcommand to completion: {exit code, stdout, stderr}.
    struct Run
    {
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };
    static Run runCommand(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral(TARVELO_SERVER_BIN), args);
        if (!p.waitForFinished(20000))
            return {};
        return { p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
                 p.readAllStandardError() };
    }

    // add-account for the user; returns the printed session id.
    QString addAccount(const QString &userId)
    {
        const Run r = runCommand({ QStringLiteral("add-account"), QStringLiteral("--db"), m_dbPath,
                                   QStringLiteral("--user"), userId });
        return r.exitCode == 0 ? QString::fromLatin1(r.out).trimmed() : QString();
    }

    // Whether the process is still there (it exits only on a signal or a fault).
    [[nodiscard]] bool isRunning() const { return m_process.state() == QProcess::Running; }

    // Starts `serve` on a free port, with any further options, and waits for its
    // "listening on" line.
    bool start(bool sampleData = true, const QStringList &options = {})
    {
        QStringList args { QStringLiteral("serve"), QStringLiteral("--db"), m_dbPath, QStringLiteral("--listen"),
                           QStringLiteral("127.0.0.1:0") };
        if (sampleData)
            args << QStringLiteral("--sample-data");
        args << options;
        m_process.start(QStringLiteral(TARVELO_SERVER_BIN), args);
        if (!m_process.waitForStarted(10000))
            return false;
        QByteArray out;
        while (!out.contains('\n')) {
            if (!m_process.waitForReadyRead(10000))
                return false;
            out += m_process.readAllStandardOutput();
        }
        m_stdout = out;
        const QByteArray line = out.left(out.indexOf('\n'));
        const QByteArray prefix = "listening on 127.0.0.1:";
        if (!line.startsWith(prefix))
            return false;
        m_port = line.mid(prefix.size()).toInt();
        return m_port > 0;
    }

    // The port of the metrics listener (started with --metrics-listen 127.0.0.1:0), from
    // the line that follows "listening on"; 0 when none came.
    int metricsPort()
    {
        const QByteArray prefix = "\nmetrics on 127.0.0.1:";
        while (!m_stdout.contains(prefix) || !m_stdout.mid(m_stdout.indexOf(prefix) + 1).contains('\n')) {
            if (!m_process.waitForReadyRead(10000))
                return 0;
            m_stdout += m_process.readAllStandardOutput();
        }
        return m_stdout.mid(m_stdout.indexOf(prefix) + prefix.size()).split('\n').front().toInt();
    }

    // SIGTERM, then the exit code (0 for a clean stop).
    int stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
            return -1;
        }
        m_stderr += m_process.readAllStandardError();
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    // Everything the server wrote to stderr so far (its access log).
    QByteArray errorOutput()
    {
        m_stderr += m_process.readAllStandardError();
        return m_stderr;
    }

    [[nodiscard]] QUrl url(const QString &path) const
    {
        QUrl u;
        u.setScheme(QStringLiteral("http"));
        u.setHost(QStringLiteral("127.0.0.1"));
        u.setPort(m_port);
        u.setPath(path);
        return u;
    }

    [[nodiscard]] QUrl countriesUrl(const QString &id, const QString &sessionId) const
    {
        QUrl u = url(QStringLiteral("/countries"));
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("id"), id);
        q.addQueryItem(QStringLiteral("sessionId"), sessionId);
        u.setQuery(q);
        return u;
    }

    // One finished HTTP exchange.
    struct Reply
    {
        int status = 0;
        QByteArray body;
        QByteArray contentEncoding;
        QByteArray contentType;
        QByteArray etag;
        QList<QNetworkReply::RawHeaderPair> headers;
    };

    // `headers` are sent as given; with an Accept-Encoding header of its own the client
    // hands the body over undecoded.
    Reply get(const QUrl &url, const QList<QPair<QByteArray, QByteArray>> &headers = {})
    {
        QNetworkRequest req(url);
        req.setRawHeader("Accept-Encoding", "identity");
        for (const auto &h : headers)
            req.setRawHeader(h.first, h.second);
        return wait(m_nam.get(req));
    }

    Reply post(const QByteArray &body)
    {
        QNetworkReply *reply = startPost(body);
        return wait(reply);
    }

    QNetworkReply *startPost(const QByteArray &body)
    {
        QNetworkRequest req(url(QStringLiteral("/gateway.php")));
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-amf"));
        return m_nam.post(req, body);
    }

    static Reply wait(QNetworkReply *reply)
    {
        if (!reply->isFinished()) {
            QSignalSpy done(reply, &QNetworkReply::finished);
            done.wait(20000);
        }
        Reply r;
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.body = reply->readAll();
        r.contentEncoding = reply->rawHeader("Content-Encoding");
        r.contentType = reply->rawHeader("Content-Type");
        r.etag = reply->rawHeader("ETag");
        r.headers = reply->rawHeaderPairs();
        reply->deleteLater();
        return r;
    }

    // One remoting call as the app sends it; the answer's first message, decoded.
    struct Call
    {
        int status = 0;
        std::string target; // "/1/onResult" or "/1/onStatus"
        amf::Value body;
    };
    Call call(const std::string &method, const amf::Value &argument)
    {
        return decodeCall(post(encodeCall(method, argument)));
    }

    static QByteArray encodeCall(const std::string &method, const amf::Value &argument)
    {
        const std::vector<std::uint8_t> bytes = amf::encodePacket(amf::makeRequest(method, 1, argument));
        return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
    }

    static Call decodeCall(const Reply &reply)
    {
        Call c;
        c.status = reply.status;
        const auto *data = reinterpret_cast<const std::uint8_t *>(reply.body.constData());
        auto packet = amf::decodePacket({ data, std::size_t(reply.body.size()) });
        if (packet && !packet.value().messages.empty()) {
            c.target = packet.value().messages.front().targetUri;
            c.body = packet.value().messages.front().body;
        }
        return c;
    }

private:
    QTemporaryDir m_dir;
    QString m_dbPath;
    QProcess m_process;
    QByteArray m_stderr;
    QByteArray m_stdout;
    int m_port = 0;
    QNetworkAccessManager m_nam;
};

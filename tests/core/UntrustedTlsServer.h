#pragma once

#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpSocket>

// A TLS server on 127.0.0.1 with a self-signed certificate nobody trusts. It counts the
// requests it could read: a client that checks certificates sends it none.
class UntrustedTlsServer
{
public:
    UntrustedTlsServer()
    {
        QFile certFile(QStringLiteral(TARVELO_TEST_DATA "/tls-untrusted-cert.pem"));
        QFile keyFile(QStringLiteral(TARVELO_TEST_DATA "/tls-untrusted-key.pem"));
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
            return;
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(certFile.readAll(), QSsl::Pem));
        tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa, QSsl::Pem));
        m_server.setSslConfiguration(tls);
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                QObject::connect(socket, &QIODevice::readyRead, [this] { ++m_requestsRead; });
        });
    }

    [[nodiscard]] bool isListening() const { return m_server.isListening(); }
    [[nodiscard]] QString baseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(m_server.serverPort()); }
    [[nodiscard]] int requestsRead() const { return m_requestsRead; }

private:
    QSslServer m_server;
    int m_requestsRead = 0;
};

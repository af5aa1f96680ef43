#include "social/GraphClient.h"

#include "remoting/ProgressWatch.h"
#include "remoting/RequestTimeouts.h"
#include "remoting/SharedNetworkAccess.h"
#include "social/SafeAddress.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrlQuery>

namespace social {

namespace {

const QString kAccessToken = QStringLiteral("access_token");

// Form encoding with every reserved character escaped, so a message's "&", "=" or "+" stays
// part of its value.
QByteArray formEncode(const GraphParameters &parameters)
{
    QByteArray out;
    for (const auto &[name, value] : parameters) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}

// A code of the error object: only a whole number counts ("190" or 190.5 is no code).
int codeOf(const QJsonObject &error, QLatin1String key)
{
    const QJsonValue value = error.value(key);
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    const int whole = value.toInt();
    return double(whole) == number ? whole : 0;
}

} // namespace

GraphFailure GraphFailure::fromAnswer(const QJsonObject &answer, const QString &fallback)
{
    const QJsonObject error = answer.value(QLatin1String("error")).toObject();
    GraphFailure failure;
    failure.text = error.value(QLatin1String("message")).toString();
    if (failure.text.isEmpty())
        failure.text = fallback;
    failure.code = codeOf(error, QLatin1String("code"));
    failure.subcode = codeOf(error, QLatin1String("error_subcode"));
    return failure;
}

GraphClient::GraphClient(QUrl baseUrl, TokenSource userToken, QNetworkAccessManager *network, QObject *parent)
    : QObject(parent), m_baseUrl(std::move(baseUrl)), m_userToken(std::move(userToken)),
      m_network(network ? network : SharedNetworkAccess::forThisThread())
{
}

QUrl GraphClient::addressOf(const QString &path) const
{
    QUrl base = m_baseUrl;
    QString basePath = base.path();
    if (!basePath.endsWith(QLatin1Char('/')))
        basePath += QLatin1Char('/');
    QString relative = path;
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    base.setPath(basePath + relative);
    base.setQuery(QString());
    base.setFragment(QString());
    return base;
}

void GraphClient::call(const QString &path, Callback callback, const GraphParameters &parameters,
                       const QByteArray &method)
{
    if (method != "GET" && method != "POST")
        return failLater(callback, QStringLiteral("unsupported method"));
    const QUrl address = addressOf(path);
    if (!carriesSecretsSafely(address))
        return failLater(callback, QStringLiteral("the Graph API address is not a secure address"));

    // The call's own token, when its parameters carry one, else the user's.
    GraphParameters sent;
    QString token;
    bool ownToken = false;
    for (const auto &parameter : parameters) {
        if (parameter.first == kAccessToken) {
            token = parameter.second;
            ownToken = true;
            if (method == "GET")
                continue; // a GET would put it in the URL: it goes in the header instead
        }
        sent.append(parameter);
    }
    if (!ownToken && m_userToken)
        token = m_userToken();
    if (token.isEmpty())
        return failLater(callback, QStringLiteral("no session"));

    QNetworkRequest request;
    RequestTimeouts::apply(request, RequestTimeouts::Kind::Call);
    // A redirect is followed only to the same scheme, host and port: the token in the header
    // (or the body) must never reach another server. Any other redirect fails the call.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    // Certificates are checked against the system's roots; a failed check fails the call.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(tls);
    if (!ownToken || method == "GET")
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());

    QNetworkReply *reply = nullptr;
    if (method == "GET") {
        QUrl url = address;
        if (!sent.isEmpty())
            url.setQuery(QString::fromLatin1(formEncode(sent)));
        request.setUrl(url);
        reply = m_network->get(request);
    } else {
        request.setUrl(address);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        reply = m_network->post(request, formEncode(sent));
    }

    ProgressWatch::watch(reply);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > MaxAnswerBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, callback] { finish(reply, callback); });
}

void GraphClient::finish(QNetworkReply *reply, const Callback &callback)
{
    reply->deleteLater();
    if (ProgressWatch::endedTooSlow(reply))
        return callback(std::nullopt, GraphFailure{ProgressWatch::TooSlow});
    const QByteArray body = reply->read(MaxAnswerBytes + 1);
    if (body.size() > MaxAnswerBytes)
        return callback(std::nullopt, GraphFailure{QStringLiteral("the answer is too large")});
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    const QJsonObject answer = document.isObject() ? document.object() : QJsonObject();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();

    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
        const QString fallback = status > 0 ? QStringLiteral("HTTP status %1").arg(status) : reply->errorString();
        return callback(std::nullopt, GraphFailure::fromAnswer(answer, fallback));
    }
    if (!document.isObject())
        return callback(std::nullopt, GraphFailure{QStringLiteral("the answer is not a JSON object")});
    if (answer.contains(QStringLiteral("error")))
        return callback(std::nullopt, GraphFailure::fromAnswer(answer, QStringLiteral("the answer is an error")));
    callback(answer, GraphFailure{});
}

void GraphClient::failLater(const Callback &callback, const QString &failure)
{
    QTimer::singleShot(0, this, [callback, failure] { callback(std::nullopt, GraphFailure{failure}); });
}

} // namespace social

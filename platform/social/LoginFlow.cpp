#include "social/LoginFlow.h"
#include "social/SafeAddress.h"

#include <QRandomGenerator>
#include <QUrlQuery>

#include <array>

namespace social {

namespace {

// 192 random bits from the system's secure source, URL-safe.
QString newState()
{
    std::array<quint32, 6> words {};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char *>(words.data()), sizeof words);
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The answer's values: the query's, with the fragment's over them (the token comes in the
// fragment, a refusal in the query).
QUrlQuery answerOf(const QUrl &address)
{
    QUrlQuery answer(address.query(QUrl::FullyEncoded));
    const QUrlQuery fragment(address.fragment(QUrl::FullyEncoded));
    for (const auto &[name, value] : fragment.queryItems(QUrl::FullyEncoded)) {
        answer.removeAllQueryItems(name);
        answer.addQueryItem(name, value);
    }
    return answer;
}

QString valueOf(const QUrlQuery &answer, const QString &name)
{
    QString value = answer.queryItemValue(name, QUrl::FullyEncoded);
    value.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrl::fromPercentEncoding(value.toLatin1());
}

} // namespace

LoginFlow::LoginFlow(QUrl dialogUrl, QUrl redirectUrl, const QString &appId, const QStringList &permissions,
                     QObject *parent)
    : QAbstractOAuth2(parent), m_redirectUrl(std::move(redirectUrl))
{
    setAuthorizationUrl(dialogUrl);
    setClientIdentifier(appId);
    setScope(permissions.join(QLatin1Char(',')));
    setResponseType(QStringLiteral("token"));
}

void LoginFlow::grant()
{
    setState(newState());
    setStatus(Status::NotAuthenticated);
    m_dialogAddress.clear();
    m_waiting = false;
    // The dialog takes the user's password and the redirect carries the answer: neither may
    // travel in clear over the network. Such a login never starts.
    if (!addressesSafe())
        return;
    m_waiting = true;

    QUrlQuery query;
    const auto add = [&query](const QString &name, const QString &value) {
        query.addQueryItem(name, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    };
    add(QStringLiteral("client_id"), clientIdentifier());
    add(QStringLiteral("redirect_uri"), m_redirectUrl.toString(QUrl::FullyEncoded));
    add(QStringLiteral("response_type"), responseType());
    add(QStringLiteral("scope"), scope());
    add(QStringLiteral("state"), state());
    m_dialogAddress = authorizationUrl();
    m_dialogAddress.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    emit authorizeWithBrowser(m_dialogAddress);
}

bool LoginFlow::addressesSafe() const
{
    return carriesSecretsSafely(authorizationUrl()) && carriesSecretsSafely(m_redirectUrl);
}

bool LoginFlow::isRedirect(const QUrl &address, const QUrl &redirect)
{
    if (!address.isValid() || !redirect.isValid() || !address.userInfo().isEmpty())
        return false;
    const auto defaultPort = [](const QUrl &u) {
        return u.port(u.scheme() == QLatin1String("https") ? 443 : u.scheme() == QLatin1String("http") ? 80 : -1);
    };
    return address.scheme().compare(redirect.scheme(), Qt::CaseInsensitive) == 0
        && address.host().compare(redirect.host(), Qt::CaseInsensitive) == 0
        && defaultPort(address) == defaultPort(redirect)
        && address.path(QUrl::FullyEncoded) == redirect.path(QUrl::FullyEncoded);
}

LoginFlow::Outcome LoginFlow::takeAddress(const QUrl &address, SessionRecord *session)
{
    if (!isRedirect(address, m_redirectUrl))
        return Outcome::Elsewhere;
    const QUrlQuery answer = answerOf(address);
    const QString answeredState = valueOf(answer, QStringLiteral("state"));
    if (!m_waiting || answeredState.isEmpty() || answeredState != state()) {
        m_waiting = false;
        return Outcome::Refused;
    }
    m_waiting = false;
    const QString error = valueOf(answer, QStringLiteral("error"));
    if (!error.isEmpty())
        return error == QLatin1String("access_denied") ? Outcome::Cancelled : Outcome::Failed;
    const QString token = valueOf(answer, QStringLiteral("access_token"));
    if (token.isEmpty())
        return Outcome::Failed;
    if (session) {
        session->accessToken = token;
        session->uid = valueOf(answer, QStringLiteral("user_id"));
    }
    setToken(token);
    setStatus(Status::Granted);
    emit granted();
    return Outcome::Granted;
}

} // namespace social

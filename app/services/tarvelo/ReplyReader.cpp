/*
 * Collects the body of one network reply in a padded buffer while it downloads, then hands itself
 * to a callback. The headers size the buffer, each readyRead drains the reply into it, and the end
 * of the reply takes the last bytes and copies error, status, tag and encoding out of it. Going
 * over the size bound sets a flag and aborts; the abort ends the reply, so the callback learns of
 * it in the same way.
 */
#include "services/tarvelo/ReplyReader.h"

#include "services/tarvelo/EntityTag.h"

#include "remoting/ProgressWatch.h"

#include <algorithm>

namespace services::tarvelo {

ReplyReader::ReplyReader(QNetworkReply *reply, qint64 maxBytes, Done done, QObject *parent)
    : QObject(parent), m_reply(reply), m_maxBytes(maxBytes), m_done(std::move(done))
{
    ProgressWatch::watch(reply);
    connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyReader::reserveForAnnouncedLength);
    connect(reply, &QIODevice::readyRead, this, &ReplyReader::readAvailable);
    connect(reply, &QNetworkReply::finished, this, &ReplyReader::finish);
    // The finished signal has already gone by, so finish() is queued and the callback still runs
    // after construction.
    if (reply->isFinished()) // answered from a cache, or failed at once
        QMetaObject::invokeMethod(this, &ReplyReader::finish, Qt::QueuedConnection);
}

ReplyReader::~ReplyReader()
{
    if (m_reply) {
        // Disconnected first, as abort() emits finished and would call back into a reader being
        // destroyed.
        m_reply->disconnect(this);
        if (!m_reply->isFinished())
            m_reply->abort();
        m_reply->deleteLater();
    }
}

// Sized once from Content-Length, so the body is not moved while it arrives.
void ReplyReader::reserveForAnnouncedLength()
{
    if (!m_reply || m_tooLarge)
        return;
    const QVariant announced = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (!announced.isValid())
        return;
    const qint64 length = announced.toLongLong();
    if (length > m_maxBytes) {
        m_tooLarge = true;
        m_reply->abort();
        return;
    }
    if (length > 0)
        m_body.reserve(static_cast<std::size_t>(length));
}

void ReplyReader::readAvailable()
{
    if (!m_reply || m_tooLarge)
        return;
    for (qint64 available = m_reply->bytesAvailable(); available > 0; available = m_reply->bytesAvailable()) {
        // Checked before reading: with a bound of 100 and 90 bytes held, 10 more are taken but 11
        // abort.
        if (static_cast<qint64>(m_body.size()) + available > m_maxBytes) {
            m_tooLarge = true;
            m_reply->abort();
            return;
        }
        char *dst = m_body.appendSpace(static_cast<std::size_t>(available));
        const qint64 got = m_reply->read(dst, available);
        if (got <= 0)
            break;
        m_body.commit(static_cast<std::size_t>(got));
    }
}

void ReplyReader::finish()
{
    if (m_finished || !m_reply)
        return;
    m_finished = true;
    // Takes bytes that arrived with the end of the reply and are still unread.
    readAvailable();
    m_error = m_reply->error();
    m_tooSlow = ProgressWatch::endedTooSlow(m_reply);
    m_httpStatus = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    m_entityTag = EntityTag::sane(m_reply->rawHeader("ETag"));
    const QByteArray encoding = m_reply->rawHeader("Content-Encoding").trimmed().toLower();
    m_gzipEncoded = encoding == "gzip" || encoding == "x-gzip";
    if (m_done)
        m_done(*this);
}

} // namespace services::tarvelo

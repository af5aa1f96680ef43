/*
 * Streams a network reply to an intake on a background thread in bounded portions and calls back
 * at the end. The headers decide whether an intake is made. Each portion read raises the in-flight
 * count; each one taken in lowers it, reads on and checks for the end. The end is reached when the
 * reply has finished, its buffer is drained and nothing is in flight; a usable answer then has its
 * intake finished in the background before the callback.
 */
#include "services/tarvelo/TreeDownload.h"

#include "services/tarvelo/EntityTag.h"

#include "services/tarvelo/BackgroundWork.h"

#include "remoting/ProgressWatch.h"

#include <QNetworkRequest>

namespace services::tarvelo {

TreeDownload::TreeDownload(QNetworkReply *reply, MakeIntake makeIntake, qint64 maxBytes, Done done, QObject *parent)
    : QObject(parent), m_reply(reply), m_makeIntake(std::move(makeIntake)), m_maxBytes(maxBytes), m_done(std::move(done))
{
    // The reply holds what the background thread has not taken yet; past this it stops
    // reading the socket until asked again.
    reply->setReadBufferSize(InFlightBytes);
    // While the background thread holds the answer back, the bytes wait for us, not for the
    // server.
    ProgressWatch::watch(reply, [self = QPointer<TreeDownload>(this)] { return self && self->m_inFlight >= InFlightBytes; });
    connect(reply, &QNetworkReply::metaDataChanged, this, &TreeDownload::headersArrived);
    connect(reply, &QIODevice::readyRead, this, &TreeDownload::readAvailable);
    connect(reply, &QNetworkReply::finished, this, &TreeDownload::replyFinished);
    if (reply->isFinished())
        QMetaObject::invokeMethod(this, &TreeDownload::replyFinished, Qt::QueuedConnection);
}

TreeDownload::~TreeDownload()
{
    if (m_reply) {
        m_reply->disconnect(this);
        if (!m_reply->isFinished())
            m_reply->abort();
        m_reply->deleteLater();
    }
}

void TreeDownload::headersArrived()
{
    if (m_headersRead || !m_reply)
        return;
    m_httpStatus = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (m_httpStatus == 0)
        return; // not the final headers yet
    m_headersRead = true;
    m_entityTag = EntityTag::sane(m_reply->rawHeader("ETag"));
    const QVariant announced = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (m_maxBytes >= 0 && announced.isValid() && announced.toLongLong() > m_maxBytes) {
        m_tooLarge = true;
        m_reply->abort();
        return;
    }
    // A 204 has no body, so it gets no intake, like an answer outside 2xx.
    if (m_httpStatus >= 200 && m_httpStatus <= 299 && m_httpStatus != 204) {
        const QByteArray encoding = m_reply->rawHeader("Content-Encoding").trimmed().toLower();
        m_intake = m_makeIntake(encoding == "gzip" || encoding == "x-gzip");
    }
}

void TreeDownload::readAvailable()
{
    if (!m_reply || m_tooLarge)
        return;
    // The intake has to exist before the first read, as bytes read without one are dropped below.
    headersArrived();
    while (m_inFlight < InFlightBytes && m_reply->bytesAvailable() > 0) {
        // Asks for no more than the free part of the window: with 6 MiB in flight, at most 2 MiB.
        const QByteArray bytes = m_reply->read(InFlightBytes - m_inFlight);
        if (bytes.isEmpty())
            break;
        m_received += bytes.size();
        if (m_maxBytes >= 0 && m_received > m_maxBytes) {
            m_tooLarge = true;
            m_reply->abort();
            return;
        }
        if (!m_intake)
            continue; // the body of an answer that is not a tree is not read
        m_inFlight += bytes.size();
        // The job holds its own references to intake and bytes, so both outlive a download deleted
        // meanwhile.
        auto intake = m_intake;
        BackgroundWork::run<bool>(
            this, [intake, bytes] { return intake->feed(std::string_view(bytes.constData(), std::size_t(bytes.size()))); },
            [this, size = bytes.size()](bool) {
                m_inFlight -= size;
                // Reading resumes here, as no new readyRead need come for bytes already buffered.
                readAvailable();
                finishWhenTakenIn();
            });
    }
}

void TreeDownload::replyFinished()
{
    if (m_replyFinished || !m_reply)
        return;
    headersArrived();
    readAvailable();
    // A full window may have left bytes in the reply; later completions fetch them and then
    // finish.
    m_replyFinished = true;
    m_error = m_reply->error();
    m_tooSlow = ProgressWatch::endedTooSlow(m_reply);
    finishWhenTakenIn();
}

void TreeDownload::finishWhenTakenIn()
{
    // Reached from the end of the reply and from each portion taken in; whichever comes last
    // passes. After a size abort leftover bytes are not waited for, since readAvailable() no
    // longer reads them.
    if (!m_replyFinished || m_finishing || m_inFlight > 0 || (m_reply && m_reply->bytesAvailable() > 0 && !m_tooLarge))
        return;
    m_finishing = true;
    if (!m_intake || m_tooLarge || m_error != QNetworkReply::NoError) {
        finish();
        return;
    }
    auto intake = m_intake;
    BackgroundWork::run<std::shared_ptr<TreeIntakeResult>>(
        this, [intake] { return std::make_shared<TreeIntakeResult>(intake->finish()); },
        [this](std::shared_ptr<TreeIntakeResult> result) {
            m_result = std::move(result);
            finish();
        });
}

void TreeDownload::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_intake.reset();
    if (m_done)
        m_done(*this);
}

} // namespace services::tarvelo

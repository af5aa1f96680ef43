#pragma once

#include "services/tarvelo/PaddedBytes.h"

#include <QNetworkReply>
#include <QObject>
#include <QPointer>

#include <functional>

namespace services::tarvelo {

// Reads one network reply as it arrives into a padded buffer that the JSON decoder can read
// in place, refusing answers above a size bound and answers that come in below the progress
// floor. Calls back once when the reply has ended.
class ReplyReader : public QObject
{
    Q_OBJECT

public:
    using Done = std::function<void(ReplyReader &)>;

    // Takes the reply over: it is deleted with the reader.
    ReplyReader(QNetworkReply *reply, qint64 maxBytes, Done done, QObject *parent = nullptr);
    ~ReplyReader() override;

    [[nodiscard]] bool tooLarge() const { return m_tooLarge; }
    // Ended because the answer came in below the progress floor (ProgressWatch).
    [[nodiscard]] bool tooSlow() const { return m_tooSlow; }
    [[nodiscard]] QNetworkReply::NetworkError error() const { return m_error; }
    [[nodiscard]] int httpStatus() const { return m_httpStatus; }
    // The answer's ETag when it is a sane one (EntityTag); empty otherwise.
    [[nodiscard]] const QByteArray &entityTag() const { return m_entityTag; }
    // Whether the body came gzip-encoded (then it is still encoded: see GzipBody).
    [[nodiscard]] bool gzipEncoded() const { return m_gzipEncoded; }
    [[nodiscard]] PaddedBytes &body() { return m_body; }

private:
    void reserveForAnnouncedLength();
    void readAvailable();
    void finish();

    QPointer<QNetworkReply> m_reply;
    qint64 m_maxBytes;
    Done m_done;
    PaddedBytes m_body;
    QNetworkReply::NetworkError m_error = QNetworkReply::NoError;
    int m_httpStatus = 0;
    QByteArray m_entityTag;
    bool m_gzipEncoded = false;
    bool m_tooLarge = false;
    bool m_tooSlow = false;
    bool m_finished = false;
};

} // namespace services::tarvelo

#pragma once

#include "services/tarvelo/TreeSink.h"

#include <QNetworkReply>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace services::tarvelo {

// Reads the answer of /countries as it arrives and hands its bytes, in order, to a TreeSink
// on the background thread, so that no answer of any size is ever held whole. It reads from
// the network only while the background thread keeps up (the reply's own buffer holds the
// rest), so memory stays bounded. Calls back once, when the answer has been taken in or the
// request has ended otherwise.
class TreeDownload : public QObject
{
    Q_OBJECT

public:
    using Done = std::function<void(TreeDownload &)>;
    // Makes the sink once the answer's headers tell that a tree follows.
    using MakeIntake = std::function<std::shared_ptr<TreeSink>(bool gzipEncoded)>;

    // Takes the reply over: it is deleted with the download. `maxBytes` bounds the answer's
    // bytes as sent and as inflated; negative: no bound.
    TreeDownload(QNetworkReply *reply, MakeIntake makeIntake, qint64 maxBytes, Done done, QObject *parent = nullptr);
    ~TreeDownload() override;

    [[nodiscard]] QNetworkReply::NetworkError error() const { return m_error; }
    [[nodiscard]] int httpStatus() const { return m_httpStatus; }
    // The answer's ETag when it is a sane one (EntityTag); empty otherwise.
    [[nodiscard]] const QByteArray &entityTag() const { return m_entityTag; }
    [[nodiscard]] bool tooLarge() const { return m_tooLarge; }
    // Ended because the answer came in below the progress floor (ProgressWatch).
    [[nodiscard]] bool tooSlow() const { return m_tooSlow; }
    // What the intake made of a 2xx answer; null for other answers.
    [[nodiscard]] const std::shared_ptr<TreeIntakeResult> &intake() const { return m_result; }

    // Bytes handed to the background thread and not yet taken in, at most.
    static constexpr qint64 InFlightBytes = 8 * 1024 * 1024;

private:
    void headersArrived();
    void readAvailable();
    void replyFinished();
    void finishWhenTakenIn();
    void finish();

    QPointer<QNetworkReply> m_reply;
    MakeIntake m_makeIntake;
    qint64 m_maxBytes;
    Done m_done;
    std::shared_ptr<TreeSink> m_intake;
    std::shared_ptr<TreeIntakeResult> m_result;
    qint64 m_inFlight = 0;
    qint64 m_received = 0;
    QNetworkReply::NetworkError m_error = QNetworkReply::NoError;
    int m_httpStatus = 0;
    QByteArray m_entityTag;
    bool m_headersRead = false;
    bool m_replyFinished = false;
    bool m_finishing = false;
    bool m_finished = false;
    bool m_tooLarge = false;
    bool m_tooSlow = false;
};

} // namespace services::tarvelo

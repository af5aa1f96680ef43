/*
 * Sends named operations to a data service over HTTP and announces their outcome together with a
 * token. A table fixes each operation's address, method, arguments and decoding; the public calls
 * pass their values to send(), which builds the request and gives it to dispatch(). The country
 * tree comes back through TreeDownload and treeCompleted(), other answers through ReplyReader and
 * completed(). A call ends in a result signal, with the token filled beforehand, or in a fault
 * signal. When the held tree cannot serve a conditional answer, the request goes out again without
 * its conditions.
 */
#include "services/tarvelo/_Super_Tarvelo.h"

#include "services/tarvelo/BackgroundWork.h"
#include "services/tarvelo/ConfigurationFile.h"
#include "services/tarvelo/EntityTag.h"
#include "services/tarvelo/GzipBody.h"
#include "services/tarvelo/HeldTree.h"
#include "services/tarvelo/InflationBound.h"
#include "services/tarvelo/JsonFilter.h"
#include "services/tarvelo/ReplyReader.h"
#include "services/tarvelo/RequestEncoding.h"
#include "services/tarvelo/TreeDownload.h"
#include "services/tarvelo/XmlFilter.h"

#include "memory/ProcessMemory.h"
#include "remoting/ProgressWatch.h"
#include "remoting/RequestTimeouts.h"
#include "remoting/SharedNetworkAccess.h"

#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QUrlQuery>

#include <optional>

namespace services::tarvelo {

namespace {

// Shared by the service objects of the process; while the optional is unset, the configured
// address applies.
std::optional<QString> &baseUrlOverride()
{
    static std::optional<QString> url;
    return url;
}

// valueToKey() gives null for a value the enum does not name, which is then shown as its number.
QString errorName(QNetworkReply::NetworkError error)
{
    const char *key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    return key ? QString::fromLatin1(key) : QString::number(int(error));
}

} // namespace

_Super_Tarvelo::_Super_Tarvelo(QNetworkAccessManager *network, QObject *parent)
    : QObject(parent), m_network(network ? network : SharedNetworkAccess::forThisThread())
{
    // Registered so that queued signal connections can carry these two types.
    qRegisterMetaType<AsyncTokenPtr>();
    qRegisterMetaType<Fault>();

    // The address is read once and built into the table, so a later setDataServiceBaseUrl()
    // affects services constructed after it, not this one.
    QString base = DataServiceBaseUrl();
    // The paths below begin with a slash: a base ending in "api//" is cut to "api" and gives
    // "api/sites".
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QString form = QString::fromLatin1(FormContentType);
    const QStringList idSession{QStringLiteral("id"), QStringLiteral("sessionId")};
    const QStringList idSessionSiteComment{QStringLiteral("id"), QStringLiteral("sessionId"), QStringLiteral("site"),
                                           QStringLiteral("comment")};
    using M = HttpMethod;
    using F = FilterKind;
    using R = ResultType;
    // The entries follow the field order of Operation. The argument names must stand in the order
    // in which the public method passes its values, since send() pairs the two by position;
    // swapping names here would send values under the wrong name.
    m_operations = {
        {QStringLiteral("getSites"), base + QStringLiteral("/sites"), M::Get, idSession, form, F::Json, R::Sites, {}},
        {QStringLiteral("getUser"), base + QStringLiteral("/sites"), M::Get, idSession, {}, F::Json, R::Untyped, {}},
        {QStringLiteral("login"), QString::fromLatin1(FacebookOAuthUrl), M::Post,
         {QStringLiteral("client_id"), QStringLiteral("redirect_uri")}, form, F::Xml, R::Untyped, {}},
        {QStringLiteral("setSightings"), base + QStringLiteral("/comments.php"), M::Post, idSession, form, F::Json,
         R::SetSightingReturn, {}},
        {QStringLiteral("getSighting"), base + QStringLiteral("/sites"), M::Get, idSessionSiteComment, {}, F::Json,
         R::Untyped, {}},
        {QStringLiteral("setSighting"), base + QStringLiteral("/sites"), M::Post, idSessionSiteComment, form, F::Json,
         R::Untyped, {}},
        {QStringLiteral("setSight"), base + QStringLiteral("/{sites}/{id}{comment}"), M::Get,
         {QStringLiteral("sites"), QStringLiteral("id"), QStringLiteral("comment")}, {}, F::None, R::Untyped,
         {QStringLiteral("sites"), QStringLiteral("id"), QStringLiteral("comment")}},
        {QStringLiteral("saveIT"), base + QStringLiteral("/sites"), M::Post, {QStringLiteral("mirt")}, form, F::None,
         R::Untyped, {}},
        {QStringLiteral("getCountries"), base + QStringLiteral("/countries"), M::Get, idSession, {}, F::Json,
         R::Countries, {}},
    };
}

_Super_Tarvelo::~_Super_Tarvelo() = default;

// Left to the derived constructor to call, because a virtual call from this class's own
// constructor would not reach an override. A second call does nothing.
void _Super_Tarvelo::initialize()
{
    if (m_initialized)
        return;
    preInitializeService();
    m_initialized = true;
}

void _Super_Tarvelo::preInitializeService() {}

// An override is looked up first, so the configuration file is not consulted while one is set.
QString _Super_Tarvelo::DataServiceBaseUrl()
{
    if (baseUrlOverride())
        return *baseUrlOverride();
    return ConfigurationFile::value(QStringLiteral("DataServiceBaseUrl"));
}

// A null string lifts the override; any other string, even an empty one, replaces the configured
// address.
void _Super_Tarvelo::setDataServiceBaseUrl(const QString &url)
{
    if (url.isNull())
        baseUrlOverride().reset();
    else
        baseUrlOverride() = url;
}

// Also called from the background job in completed(); C++ initialises a local static once even
// when threads meet here.
const JsonFilter &_Super_Tarvelo::jsonFilter()
{
    static const JsonFilter filter;
    return filter;
}

const XmlFilter &_Super_Tarvelo::xmlFilter()
{
    static const XmlFilter filter;
    return filter;
}

// Compares names exactly, including case. The pointer leads into m_operations; null means that no
// operation has that name.
const Operation *_Super_Tarvelo::operation(const QString &name) const
{
    for (const Operation &op : m_operations)
        if (op.name == name)
            return &op;
    return nullptr;
}

AsyncTokenPtr _Super_Tarvelo::getSites(const QString &id, const QString &sessionId)
{
    return send(QStringLiteral("getSites"), {id, sessionId});
}

// Asks the same address as getSites() with the same arguments, but delivers the decoded value
// untyped instead of as Sites records.
AsyncTokenPtr _Super_Tarvelo::getUser(const QString &id, const QString &sessionId)
{
    return send(QStringLiteral("getUser"), {id, sessionId});
}

// Goes to the fixed OAuth address instead of the service's base, so a base address override does
// not redirect it. The answer is decoded as XML.
AsyncTokenPtr _Super_Tarvelo::login(const QString &clientId, const QString &redirectUri)
{
    return send(QStringLiteral("login"), {clientId, redirectUri});
}

// Posts just these two values; the JSON answer is read as SetSightingReturn records.
AsyncTokenPtr _Super_Tarvelo::setSightings(const QString &id, const QString &sessionId)
{
    return send(QStringLiteral("setSightings"), {id, sessionId});
}

AsyncTokenPtr _Super_Tarvelo::getSighting(const QString &id, const QString &sessionId, const QString &site,
                                          const QString &comment)
{
    return send(QStringLiteral("getSighting"), {id, sessionId, site, comment});
}

// Shares address and argument names with getSighting(); being a POST, it carries them in the body
// instead of the query.
AsyncTokenPtr _Super_Tarvelo::setSighting(const QString &id, const QString &sessionId, const QString &site,
                                          const QString &comment)
{
    return send(QStringLiteral("setSighting"), {id, sessionId, site, comment});
}

// The values become part of the path instead of form data. With sites "a", id "7" and comment "x"
// the path ends in /a/7x: nothing separates id from comment. The answer is delivered as undecoded
// text.
AsyncTokenPtr _Super_Tarvelo::setSight(const QString &sites, const QString &id, const QString &comment)
{
    return send(QStringLiteral("setSight"), {sites, id, comment});
}

// The answer is delivered as text, without decoding.
AsyncTokenPtr _Super_Tarvelo::saveIT(const QString &mirt)
{
    return send(QStringLiteral("saveIT"), {mirt});
}

// Fails with a fault when no tree is held. Its answer is streamed into the held tree's sink
// instead of being buffered whole, and its request may carry conditions added in dispatch().
AsyncTokenPtr _Super_Tarvelo::getCountries(const QString &id, const QString &sessionId)
{
    return send(QStringLiteral("getCountries"), {id, sessionId});
}

// Returns a token in any case, also when nothing is sent. The checks run in order: known
// operation, held tree, path values, target address; the first that fails queues a BadRequest
// fault and ends the call.
AsyncTokenPtr _Super_Tarvelo::send(const QString &operationName, const QStringList &arguments)
{
    auto token = std::make_shared<AsyncToken>(operationName);
    const Operation *found = operation(operationName);
    if (!found) {
        failLater({Fault::Kind::BadRequest, operationName, 0, QStringLiteral("%1: no such operation").arg(operationName)},
                  token);
        return token;
    }
    const Operation op = *found;
    if (op.resultType == ResultType::Countries && !m_heldTree) {
        failLater({Fault::Kind::BadRequest, op.name, 0, QStringLiteral("%1: no tree is held to take the answer in").arg(op.name)},
                  token);
        return token;
    }

    // The URL parameters travel in the path only; every other argument as a form parameter.
    QByteArray url;
    if (op.urlParameters.isEmpty()) {
        url = op.url.toUtf8();
    } else {
        // The full argument list can be passed, as a name without a placeholder in the template
        // replaces nothing.
        std::optional<QByteArray> substituted = RequestEncoding::substitutePath(op.url, op.argumentNames, arguments);
        if (!substituted) {
            failLater({Fault::Kind::BadRequest, op.name, 0,
                       QStringLiteral("%1: a URL parameter would make a path segment \".\" or \"..\"").arg(op.name)},
                      token);
            return token;
        }
        url = *substituted;
    }
    QStringList names;
    QStringList values;
    // A missing argument is sent empty and surplus ones are ignored: getSites with the single
    // value 5 gives "id=5&sessionId=".
    for (qsizetype i = 0; i < op.argumentNames.size(); ++i) {
        if (op.urlParameters.contains(op.argumentNames[i]))
            continue;
        names << op.argumentNames[i];
        values << (i < arguments.size() ? arguments[i] : QString());
    }
    const QByteArray form = RequestEncoding::formEncode(names, values);

    // The bytes are already percent-encoded. Strict parsing makes a malformed address invalid, to
    // be caught below, where tolerant parsing would try to repair it.
    QUrl target = QUrl::fromEncoded(url, QUrl::StrictMode);
    // A GET carries the form as its query, a POST as its body. For setSight the form is empty, as
    // its arguments went into the path, so the URL gets no query.
    if (op.method == HttpMethod::Get && !form.isEmpty())
        target.setQuery(QString::fromLatin1(form), QUrl::StrictMode);
    // A base without scheme or host ends here: "/sites" alone parses as a relative URL, which
    // could not be sent.
    if (!target.isValid() || target.scheme().isEmpty() || target.host().isEmpty() || !m_network) {
        failLater({Fault::Kind::BadRequest, op.name, 0,
                   QStringLiteral("%1: the data service address is not set or not valid").arg(op.name)},
                  token);
        return token;
    }

    QNetworkRequest request(target);
    // A server that stays silent ends the call as a network fault.
    RequestTimeouts::apply(request, op.resultType == ResultType::Countries ? RequestTimeouts::Kind::Tree
                                                                            : RequestTimeouts::Kind::Call);
    if (op.method == HttpMethod::Post) {
        // Where no content type is declared the form encoding applies all the same.
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          op.contentType.isEmpty() ? QString::fromLatin1(FormContentType) : op.contentType);
    }
    // The first sending may be conditional; repeats from the completion handlers pass false.
    dispatch(op, {request, form, {}}, token, true);
    return token;
}

// Works on a copy of the request: the one in sent stays as send() built it, so a repeat starts
// without the tag header and the "since" parameter added here. The token is passed along, so the
// caller's handle also covers a repeat.
void _Super_Tarvelo::dispatch(const Operation &op, Sent sent, const AsyncTokenPtr &token, bool mayRevalidate)
{
    QNetworkRequest request = sent.request;
    // The tag must describe this sending. One left from an earlier sending would let a 304 be
    // matched to a request that carried no condition.
    sent.heldTag.clear();
    // Asked for here, so the network client hands the bytes over encoded and they are
    // inflated in the background with the decode.
    if (op.filter == FilterKind::Json)
        request.setRawHeader("Accept-Encoding", "gzip");
    // The country tree is asked for on condition that it changed since the one held: an
    // unchanged tree then costs a few header bytes instead of the whole answer, and a tree held
    // in pieces asks for the changes since it, which cost what changed.
    const bool tree = op.resultType == ResultType::Countries && op.method == HttpMethod::Get;
    if (mayRevalidate && tree) {
        // A tag kept by an earlier version may be one that no server takes back.
        sent.heldTag = EntityTag::sane(m_heldTree->entityTag());
        if (!sent.heldTag.isEmpty()) {
            request.setRawHeader("If-None-Match", sent.heldTag);
            // Changes are asked for just when the index of the held pieces is known; without it,
            // the tag alone makes the request conditional.
            if (std::optional<platform::TreeIndex> index = m_heldTree->storedIndex()) {
                sent.heldIndex = std::make_shared<const platform::TreeIndex>(std::move(*index));
                QUrl url = request.url();
                QUrlQuery query(url);
                // The query takes its items as already percent-encoded, so the tag is encoded
                // first: its quotes go out as %22, and a '+' or '&' inside it stays part of the
                // value.
                query.addQueryItem(QStringLiteral("since"),
                                   QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(sent.heldTag))));
                url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
                request.setUrl(url);
            }
        }
    }
    QNetworkReply *reply = op.method == HttpMethod::Get ? m_network->get(request) : m_network->post(request, sent.form);
    // TLS errors are never ignored: a reply with one ends as a network failure.
    if (tree) {
        // Has to stand before the download is created, because the callback there takes sent by
        // move.
        HeldTree::MakeSink makeSink = m_heldTree->sinkFor(sent.heldIndex ? *sent.heldIndex : platform::TreeIndex(),
                                                          sent.heldIndex ? sent.heldTag : QByteArray(), m_treeMaxBytes);
        // The service is the parent, so destroying the service destroys a running download, whose
        // destructor aborts the reply; the callback then no longer runs.
        new TreeDownload(reply, std::move(makeSink), m_treeMaxBytes,
                         [this, op, sent = std::move(sent), token](TreeDownload &download) {
                             // Deferred, since this runs inside the download's own finish() and
                             // treeCompleted() still reads from it.
                             download.deleteLater();
                             treeCompleted(download, op, sent, token);
                         },
                         this);
        return;
    }
    new ReplyReader(reply, m_maxAnswerBytes,
                    [this, op, sent = std::move(sent), token](ReplyReader &reader) {
                        reader.deleteLater();
                        completed(reader, op, sent, token);
                    },
                    this);
}

// The order of the tests decides which fault is told. A size abort also shows as a cancelled
// request, so size is asked first. QNetworkReply reports a status such as 404 as an error too, so
// the status comes before the network errors: a 404 ends as HttpStatus, not Network. Slowness is
// asked before the general cancelled case to get its own text.
void _Super_Tarvelo::treeCompleted(TreeDownload &download, const Operation &op, const Sent &sent,
                                   const AsyncTokenPtr &token)
{
    const int status = download.httpStatus();
    // Accepted just for a request that carried a tag. A 304 to an unconditional one falls through
    // to the status test and ends as a fault.
    if (status == 304 && !sent.heldTag.isEmpty() && download.error() == QNetworkReply::NoError) {
        heldTreeStands(op, sent, token, download.entityTag());
        return;
    }
    const std::shared_ptr<TreeIntakeResult> &intake = download.intake();
    if (download.tooLarge()) {
        emit fault({Fault::Kind::TooLarge, op.name, status,
                    QStringLiteral("%1: the answer is larger than %2 bytes").arg(op.name).arg(m_treeMaxBytes)},
                   token);
        return;
    }
    // An answer within the bound as sent can still be refused by the intake for its size; the
    // intake's own text then gives the reason.
    if (intake && intake->tooLarge) {
        emit fault({Fault::Kind::TooLarge, op.name, status, QStringLiteral("%1: %2").arg(op.name, intake->error)}, token);
        return;
    }
    // Status 0 means that no HTTP answer came, which is left to the network tests below.
    if (status != 0 && (status < 200 || status > 299)) {
        emit fault({Fault::Kind::HttpStatus, op.name, status, QStringLiteral("%1: HTTP status %2").arg(op.name).arg(status)},
                   token);
        return;
    }
    if (download.tooSlow()) {
        emit fault({Fault::Kind::Network, op.name, status, QStringLiteral("%1: %2").arg(op.name, ProgressWatch::TooSlow)}, token);
        return;
    }
    if (download.error() == QNetworkReply::OperationCanceledError) {
        emit fault({Fault::Kind::Network, op.name, status, QStringLiteral("%1: no answer in time").arg(op.name)}, token);
        return;
    }
    if (download.error() != QNetworkReply::NoError) {
        emit fault({Fault::Kind::Network, op.name, status,
                    QStringLiteral("%1: network failure (%2)").arg(op.name, errorName(download.error()))},
                   token);
        return;
    }
    // A missing intake here belongs to an answer that brought no tree, such as a 204, and is
    // reported as empty.
    if (!intake || !intake->ok()) {
        // Changes that cannot be applied to the tree held: the whole tree instead.
        if (intake && intake->kind == TreeIntakeResult::Kind::Changes && sent.heldIndex) {
            dispatch(op, sent, token, false);
            return;
        }
        emit fault({Fault::Kind::Undecodable, op.name, status,
                    QStringLiteral("%1: %2").arg(op.name, intake ? intake->error : QStringLiteral("the answer is empty"))},
                   token);
        return;
    }
    deliverTree(intake, op.name, status, download.entityTag(), token);
}

void _Super_Tarvelo::heldTreeStands(const Operation &op, const Sent &sent, const AsyncTokenPtr &token,
                                    const QByteArray &answerTag)
{
    // "Not modified" answers with the tree held: that tree is the answer. It must still be the
    // one the tag named; otherwise the whole tree is asked for again. Its audit comes from the
    // facts kept beside its pieces; a tree of the single-entry form is cut into pieces now.
    m_heldTree->readStoredInBackground(
        this, [this, op, sent, token, answerTag](valueObjects::CountryTree held) {
            // The whole tree is asked for when no held tree could be read, when the answer names a
            // different tag than the one sent, or when the held tree was replaced while the
            // request or the read was under way.
            if (!held || !EntityTag::weaklyEqual(answerTag, sent.heldTag)
                || !EntityTag::weaklyEqual(m_heldTree->entityTag(), sent.heldTag)) {
                dispatch(op, sent, token, false);
                return;
            }
            // The capture is evaluated on the calling thread, so the held tree is asked for its
            // job and index here and just the finished job runs in the background.
            BackgroundWork::run<std::shared_ptr<TreeIntakeResult>>(
                this,
                [job = m_heldTree->heldAnswer(held, m_heldTree->storedIndex())] {
                    return std::make_shared<TreeIntakeResult>(job());
                },
                [this, op, sent, token, held](std::shared_ptr<TreeIntakeResult> intake) {
                    // A held tree that yields no usable intake is not reported as a fault; the
                    // request is repeated without conditions.
                    if (!intake->ok()) {
                        dispatch(op, sent, token, false);
                        return;
                    }
                    token->setIntake(intake);
                    // The held tree stays the answer unless it had to be cut into pieces.
                    const valueObjects::CountryTree tree =
                        intake->kind == TreeIntakeResult::Kind::Unchanged ? held : m_heldTree->treeOf(intake->index);
                    const QVariant answer = QVariant::fromValue(tree);
                    // The token is filled before the signal goes out, so a listener finds answer
                    // and intake on it. The tag passed on is the one sent, which named the held
                    // tree.
                    token->deliver(answer, sent.heldTag);
                    emit result(answer, token);
                });
        });
}

// Builds the tree from the intake's index. If that gives none, the call ends in a fault, and
// neither intake nor answer is put on the token.
void _Super_Tarvelo::deliverTree(const std::shared_ptr<TreeIntakeResult> &intake, const QString &operation,
                                 int status, const QByteArray &entityTag, const AsyncTokenPtr &token)
{
    const valueObjects::CountryTree tree = m_heldTree->treeOf(intake->index);
    if (!tree) {
        emit fault({Fault::Kind::Undecodable, operation, status, QStringLiteral("%1: a country cannot be decoded").arg(operation)},
                   token);
        return;
    }
    token->setIntake(intake);
    const QVariant answer = QVariant::fromValue(tree);
    token->deliver(answer, entityTag);
    emit result(answer, token);
}

// Tests in the same order as treeCompleted(), for the same reasons. JSON is decoded in the
// background and announced from there on completion; XML and plain text are decoded right here and
// announced before this method returns.
void _Super_Tarvelo::completed(ReplyReader &reader, const Operation &op, const Sent &sent, const AsyncTokenPtr &token)
{
    if (reader.tooLarge()) {
        emit fault({Fault::Kind::TooLarge, op.name, reader.httpStatus(),
                    QStringLiteral("%1: the answer is larger than %2 bytes").arg(op.name).arg(m_maxAnswerBytes)},
                   token);
        return;
    }
    const int status = reader.httpStatus();
    // As for the tree, status 0 is no HTTP answer and is reported by the network tests that
    // follow.
    if (status != 0 && (status < 200 || status > 299)) {
        emit fault({Fault::Kind::HttpStatus, op.name, status, QStringLiteral("%1: HTTP status %2").arg(op.name).arg(status)},
                   token);
        return;
    }
    if (reader.tooSlow()) {
        emit fault({Fault::Kind::Network, op.name, status, QStringLiteral("%1: %2").arg(op.name, ProgressWatch::TooSlow)}, token);
        return;
    }
    // Otherwise nothing here cancels a request; a cancelled one is a server that stayed
    // silent too long.
    if (reader.error() == QNetworkReply::OperationCanceledError) {
        emit fault({Fault::Kind::Network, op.name, status, QStringLiteral("%1: no answer in time").arg(op.name)}, token);
        return;
    }
    if (reader.error() != QNetworkReply::NoError) {
        emit fault({Fault::Kind::Network, op.name, status,
                    QStringLiteral("%1: network failure (%2)").arg(op.name, errorName(reader.error()))},
                   token);
        return;
    }

    Decoded<QVariant> decoded;
    switch (op.filter) {
    case FilterKind::Json: {
        // A list of records may be large: it is decoded in the background, and the result is
        // announced back here.
        auto body = std::make_shared<PaddedBytes>(std::move(reader.body()));
        // What the two functions below need is copied, since op and reader end with the reader,
        // which may be before the decoding is done.
        const ResultType type = op.resultType;
        // Brings both outcomes back. The inflation's is to be read first: after a size refusal
        // decoded has neither a value nor an error text to show for it.
        struct Answer {
            Decoded<QVariant> decoded;
            GzipBody::Outcome inflated = GzipBody::Outcome::Ok;
        };
        BackgroundWork::run<Answer>(
            this,
            [body, type, gzip = reader.gzipEncoded(), maxBytes = m_maxAnswerBytes] {
                Answer answer;
                // An unencoded body is decoded straight from the padded buffer, without another
                // copy.
                if (!gzip) {
                    answer.decoded = jsonFilter().decode(type, *body);
                    return answer;
                }
                std::string plain;
                // The same bound holds again for the inflated size, so an answer the reader
                // accepted can still be too large here. The encoded bytes are released right
                // after, so they do not take up memory during the decoding.
                answer.inflated = GzipBody::inflate(body->view(), maxBytes, plain);
                *body = PaddedBytes();
                if (answer.inflated == GzipBody::Outcome::Corrupt)
                    answer.decoded.error = QStringLiteral("the answer's gzip encoding is damaged");
                // Damaged data has its error text in decoded and takes the usual way through
                // announce(); the two size refusals are told apart in the callback.
                if (answer.inflated != GzipBody::Outcome::Ok)
                    return answer;
                answer.decoded = jsonFilter().decode(type, plain);
                return answer;
            },
            [this, name = op.name, status, tag = reader.entityTag(), token](Answer answer) {
                if (answer.inflated == GzipBody::Outcome::TooLarge) {
                    emit fault({Fault::Kind::TooLarge, name, status,
                                QStringLiteral("%1: the answer is larger than %2 bytes").arg(name).arg(m_maxAnswerBytes)},
                               token);
                    return;
                }
                if (answer.inflated == GzipBody::Outcome::Overinflated) {
                    emit fault({Fault::Kind::TooLarge, name, status, QStringLiteral("%1: %2").arg(name, InflationBound::error())},
                               token);
                    return;
                }
                announce(answer.decoded, name, status, tag, token);
            });
        return;
    }
    // dispatch() asks for gzip itself just for JSON. Here the network client negotiates and undoes
    // the encoding, so the bytes are plain.
    case FilterKind::Xml:
        decoded = xmlFilter().decode(QByteArray(reader.body().data(), qsizetype(reader.body().size())));
        break;
    case FilterKind::None:
        // No decoding declared: the answer's text as it came.
        decoded.value = QString::fromUtf8(reader.body().data(), qsizetype(reader.body().size()));
        break;
    }
    announce(decoded, op.name, status, reader.entityTag(), token);
}

// Shared end of the answers that are not trees. A decoding error becomes an Undecodable fault and
// leaves the token without an answer; otherwise the token is filled before the signal, so
// listeners can already read it there.
void _Super_Tarvelo::announce(const Decoded<QVariant> &decoded, const QString &operation, int status,
                              const QByteArray &entityTag, const AsyncTokenPtr &token)
{
    if (!decoded.ok()) {
        emit fault({Fault::Kind::Undecodable, operation, status, QStringLiteral("%1: %2").arg(operation, decoded.error)},
                   token);
        return;
    }
    token->deliver(decoded.value, entityTag);
    emit result(decoded.value, token);
}

// Failures found before anything was sent are still announced asynchronously, as callers
// attach their listeners and bind the handle after the call returns.
void _Super_Tarvelo::failLater(const Fault &fault, const AsyncTokenPtr &token)
{
    // With this as context, the queued call is dropped if the service is destroyed first. Fault
    // and token are captured by value, as the caller's fault is a temporary. The parameter hides
    // the signal of the same name, hence this->fault.
    QMetaObject::invokeMethod(
        this, [this, fault, token] { emit this->fault(fault, token); }, Qt::QueuedConnection);
}

} // namespace services::tarvelo

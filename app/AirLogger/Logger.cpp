#include "AirLogger/Logger.h"

#include "AirLogger/LogWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QObject>
#include <QStandardPaths>
#include <QThread>

#include <limits>
#include <map>
#include <memory>

// Debug lines of the logger; off unless QT_LOGGING_RULES enables "tarvelo.logger.debug".
Q_LOGGING_CATEGORY(lcAirLogger, "tarvelo.logger", QtWarningMsg)

namespace AirLogger {

const QString Logger::IOError = QStringLiteral("IOError");
const QString Logger::defaultDirectory = QStringLiteral("AirLogger");
const QString Logger::defaultFileName = QStringLiteral("AirLogger.txt");

namespace {

struct State {
    QString directory;
    QString currentFile; // empty until set up
    qint64 currentPos = 0;
    QByteArray lastMessage;
    // The notice sender, made on the first subscription.
    std::unique_ptr<std::map<QString, valueObjects::Listeners<>>> notices;
    Logger::Clock clock;

    // Entries made within the same second share their date text.
    qint64 cachedSecond = std::numeric_limits<qint64>::min();
    int cachedOffset = 0;
    QByteArray cachedDate;

    // Lives on the thread that made the first Logger; IOError notices are delivered there.
    std::unique_ptr<QObject> noticeContext;
    // Declared last so that it is ended first: its last failures still find the context.
    std::unique_ptr<LogWriter> writer;
};

State &state()
{
    static State s;
    return s;
}

void deliverNotice(const QString &notice)
{
    State &s = state();
    if (!s.notices)
        return;
    const auto it = s.notices->find(notice);
    if (it != s.notices->end())
        it->second.notify();
}

void reportFailures(int failed)
{
    QObject *context = state().noticeContext.get();
    if (!context)
        return;
    QMetaObject::invokeMethod(
        context,
        [failed] {
            for (int i = 0; i < failed; ++i)
                deliverNotice(Logger::IOError);
        },
        Qt::QueuedConnection);
}

// Ends the writer while Qt is still whole: queued entries are written before the application
// object goes away rather than during the destruction of statics.
void endWriter() { state().writer.reset(); }

LogWriter &writer()
{
    State &s = state();
    if (!s.writer) {
        s.writer = std::make_unique<LogWriter>(&reportFailures);
        if (QCoreApplication::instance())
            qAddPostRoutine(&endWriter);
    }
    return *s.writer;
}

QString documentsDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// Joins a configured name to a folder. The names come from configuration, so one that would
// lead outside the folder (absolute, or climbing with "..") is replaced by the default.
QString confinedPath(const QString &folder, const QString &name, const QString &fallback)
{
    const QString base = QDir::cleanPath(folder);
    const QString wanted = name.isEmpty() ? fallback : name;
    const QString joined = QDir::cleanPath(base + QLatin1Char('/') + wanted);
    const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    if (QDir::isAbsolutePath(wanted) || !joined.startsWith(prefix)) {
        qCWarning(lcAirLogger).noquote() << "log name" << wanted << "leads outside" << base << "- using" << fallback;
        return QDir::cleanPath(prefix + fallback);
    }
    return joined;
}

// The message as one line of the file. Its values come from the server, so a line break in one
// could end the entry and forge the next: line breaks, other control characters and the
// Unicode line separators are written as escapes (\n, \r, \t, \u001b), and a backslash is
// doubled so that every escape reads back one way.
void appendEscaped(QByteArray &entry, QByteArrayView message)
{
    static constexpr char hex[] = "0123456789abcdef";
    auto unicode = [&entry](unsigned code) {
        const char text[] = {'\\', 'u', hex[(code >> 12) & 15], hex[(code >> 8) & 15], hex[(code >> 4) & 15], hex[code & 15]};
        entry.append(text, sizeof text);
    };
    const auto *bytes = reinterpret_cast<const unsigned char *>(message.data());
    const qsizetype size = message.size();
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char c = bytes[i];
        const bool control = c < 0x20 || c == 0x7f;
        // U+0085 is C2 85; U+2028 and U+2029 are E2 80 A8 and E2 80 A9.
        const bool nextLine = c == 0xc2 && i + 1 < size && bytes[i + 1] == 0x85;
        const bool separator = c == 0xe2 && i + 2 < size && bytes[i + 1] == 0x80 && (bytes[i + 2] == 0xa8 || bytes[i + 2] == 0xa9);
        if (!control && c != '\\' && !nextLine && !separator)
            continue;
        entry.append(message.data() + plainFrom, i - plainFrom);
        switch (c) {
        case '\n': entry.append("\\n"); break;
        case '\r': entry.append("\\r"); break;
        case '\t': entry.append("\\t"); break;
        case '\\': entry.append("\\\\"); break;
        default:
            if (nextLine) {
                unicode(0x85);
                ++i;
            } else if (separator) {
                unicode(bytes[i + 2] == 0xa8 ? 0x2028 : 0x2029);
                i += 2;
            } else {
                unicode(c);
            }
        }
        plainFrom = i + 1;
    }
    entry.append(message.data() + plainFrom, size - plainFrom);
}

QDateTime now()
{
    const State &s = state();
    return s.clock ? s.clock() : QDateTime::currentDateTime();
}

} // namespace

Logger::Logger()
{
    State &s = state();
    s.directory = documentsDirectory();
    s.currentPos = 0;
    if (!s.noticeContext)
        s.noticeContext = std::make_unique<QObject>();
}

void Logger::SetupLogger(const QString &directoryName, const QString &fileName, const QString &firstMessage)
{
    qCDebug(lcAirLogger) << "setting up logger";
    State &s = state();
    s.directory = confinedPath(s.directory, directoryName, defaultDirectory);
    s.currentFile = confinedPath(s.directory, fileName, defaultFileName);
    if (!firstMessage.isEmpty())
        s.lastMessage = firstMessage.toUtf8();
    // The first entry of the run goes right behind the existing content. The writer appends
    // in any case, so a length that cannot be read here cannot lead to overwriting.
    const QFileInfo file(s.currentFile);
    if (file.exists()) {
        s.currentPos = file.size();
        qCDebug(lcAirLogger).nospace() << "----- loaded file currentPos " << s.currentPos;
    }
    SaveDataUtf8(s.lastMessage);
}

void Logger::SaveData(const QString &message) { SaveDataUtf8(message.toUtf8()); }

void Logger::SaveDataUtf8(const QByteArray &message)
{
    State &s = state();
    if (s.currentFile.isEmpty())
        return;
    s.lastMessage = message;
    if (s.currentPos != 0) {
        qCDebug(lcAirLogger).nospace() << "existing file currentPos " << s.currentPos;
    } else {
        qCDebug(lcAirLogger).nospace() << "loadedfile currentPos " << s.currentPos;
        qCDebug(lcAirLogger).nospace() << "loadedfile new currentPos " << s.currentPos;
    }
    QByteArray entry = entryBytes(now(), message);
    s.currentPos += entry.size();
    writer().enqueue(s.currentFile, std::move(entry));
}

valueObjects::ListenerId Logger::subscribe(const QString &notice, Listener listener)
{
    State &s = state();
    if (!s.notices)
        s.notices = std::make_unique<std::map<QString, valueObjects::Listeners<>>>();
    return (*s.notices)[notice].add(std::move(listener));
}

void Logger::unsubscribe(const QString &notice, valueObjects::ListenerId id)
{
    State &s = state();
    if (!s.notices)
        return;
    const auto it = s.notices->find(notice);
    if (it != s.notices->end())
        it->second.remove(id);
}

void Logger::sendNotice(const QString &notice) { deliverNotice(notice); }

QString Logger::directory() { return state().directory; }
QString Logger::currentFile() { return state().currentFile; }
qint64 Logger::currentPos() { return state().currentPos; }
QString Logger::lastMessage() { return QString::fromUtf8(state().lastMessage); }

bool Logger::waitForWrites(int timeoutMs)
{
    State &s = state();
    const bool done = !s.writer || s.writer->waitUntilWritten(timeoutMs);
    if (s.noticeContext && s.noticeContext->thread() == QThread::currentThread())
        QCoreApplication::sendPostedEvents(s.noticeContext.get(), QEvent::MetaCall);
    return done;
}

void Logger::setClock(Clock clock)
{
    State &s = state();
    s.clock = std::move(clock);
    s.cachedSecond = std::numeric_limits<qint64>::min();
}

QString Logger::dateText(const QDateTime &when)
{
    const QLocale c = QLocale::c();
    const int offsetMinutes = when.offsetFromUtc() / 60;
    const int magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    return c.toString(when, QStringLiteral("ddd MMM d HH:mm:ss"))
           + QStringLiteral(" GMT%1%2%3 ")
                 .arg(offsetMinutes < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                 .arg(magnitude / 60, 2, 10, QLatin1Char('0'))
                 .arg(magnitude % 60, 2, 10, QLatin1Char('0'))
           + c.toString(when, QStringLiteral("yyyy"));
}

QByteArray Logger::entryBytes(const QDateTime &when, const QByteArray &messageUtf8)
{
    State &s = state();
    const qint64 second = when.toSecsSinceEpoch();
    const int offset = when.offsetFromUtc();
    if (second != s.cachedSecond || offset != s.cachedOffset) {
        s.cachedDate = dateText(when).toUtf8();
        s.cachedSecond = second;
        s.cachedOffset = offset;
    }
    static constexpr QByteArrayView head = "\nDate stamp: ";
    static constexpr QByteArrayView middle = "   Message: ";
    QByteArray entry;
    entry.reserve(head.size() + s.cachedDate.size() + middle.size() + messageUtf8.size() + 1);
    entry.append(head).append(s.cachedDate).append(middle);
    appendEscaped(entry, messageUtf8);
    entry.append('\n');
    return entry;
}

} // namespace AirLogger

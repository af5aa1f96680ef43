#pragma once

#include "valueObjects/Listeners.h"

#include <QByteArray>
#include <QDateTime>
#include <QLoggingCategory>
#include <QString>

#include <functional>

Q_DECLARE_LOGGING_CATEGORY(lcAirLogger)

namespace AirLogger {

// Appends dated entries to the plain-text diagnostic log. Its state is class-wide, shared by
// all Logger objects; entries are written asynchronously, in call order, by one writer thread.
class Logger
{
public:
    // The notice sent when an entry could not be written.
    static const QString IOError;
    static const QString defaultDirectory;
    static const QString defaultFileName;

    // Points the class-wide directory at the user's documents directory and the append
    // position at 0.
    Logger();

    // Fixes the log file (directory and file name inside the current directory, each a
    // default when empty), finds the append position and writes the first message.
    void SetupLogger(const QString &directoryName = {}, const QString &fileName = {},
                     const QString &firstMessage = {});
    // Appends one entry; does nothing before SetupLogger.
    void SaveData(const QString &message = {});
    // SaveData for a message that is already UTF-8 (the data audit builds its lines so).
    void SaveDataUtf8(const QByteArray &message);

    using Listener = std::function<void()>;
    valueObjects::ListenerId subscribe(const QString &notice, Listener listener);
    void unsubscribe(const QString &notice, valueObjects::ListenerId id);
    void sendNotice(const QString &notice);

    [[nodiscard]] static QString directory();
    [[nodiscard]] static QString currentFile();
    // Where the next entry is expected to begin: the file's length at set-up plus every entry
    // queued since. Entries are always appended at the file's real end (see LogWriter).
    [[nodiscard]] static qint64 currentPos();
    [[nodiscard]] static QString lastMessage();

    // Blocks until every entry queued so far has reached its file or failed, then delivers
    // the IOError notices due (when called on the thread that made the first Logger).
    // False on timeout. For the headless tool and tests; the app itself never waits.
    static bool waitForWrites(int timeoutMs = 30000);

    // The clock that dates entries; an empty function restores the system's local time.
    using Clock = std::function<QDateTime()>;
    static void setClock(Clock clock);

    // "Tue Dec 22 20:07:23 GMT+0000 2026": English names whatever the locale, the local offset.
    [[nodiscard]] static QString dateText(const QDateTime &when);
    // One entry exactly as it goes into the file. The message stays on the entry's one line:
    // its control characters and line separators are escaped and its backslashes doubled.
    [[nodiscard]] static QByteArray entryBytes(const QDateTime &when, const QByteArray &messageUtf8);
};

} // namespace AirLogger

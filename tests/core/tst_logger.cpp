/*
 * Checks with Qt Test where the logger puts its file, the exact bytes of its entries, the position
 * it reports and what happens when the file cannot be written. The usual path is to set a Logger
 * up with a folder, a file name and a first message, let waitForWrites() finish the outstanding
 * writes, then read the file back. The current file, position, last message and clock are static
 * in Logger, so the cases share them and their order matters. Cases that need a separate run start
 * this same program again, with runChild as its work.
 */
#include "core/TestHome.h"

#include "AirLogger/Logger.h"

#include <QLoggingCategory>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>
#include <QThread>


using AirLogger::Logger;

Q_DECLARE_METATYPE(QDateTime)

namespace {

QLoggingCategory::CategoryFilter previousFilter = nullptr;

// Turns the logger's debug lines on whatever QT_LOGGING_RULES says (the test runner turns
// all debug output off).
void enableLoggerDebug(QLoggingCategory *category)
{
    // installFilter() passes the existing categories through the new filter before it returns the
    // old one, so previousFilter is still null during that first pass. The old filter goes first
    // because it may switch the debug level off again.
    if (previousFilter)
        previousFilter(category);
    if (qstrcmp(category->categoryName(), "tarvelo.logger") == 0)
        category->setEnabled(QtDebugMsg, true);
}

QDateTime fixedDate() { return QDateTime(QDate(2026, 12, 22), QTime(20, 7, 23), Qt::OffsetFromUTC, 0); }

// The head is 58 bytes long and must spell the same moment as fixedDate. An entry is this head,
// the message and a closing line feed, so "first" takes 58 + 5 + 1 = 64 bytes, and a blank line
// parts two entries.
const QByteArray fixedEntryHead = "\nDate stamp: Tue Dec 22 20:07:23 GMT+0000 2026   Message: ";

// A further run of the app. "unwritable DIR": a run whose log lies in DIR, which cannot be
// written; otherwise (the two-runs test) it sets the log up once with the argument as its message.
int runChild(const QString &message)
{
    // The exit code does not tell whether the entries reached the file: waitForWrites() is
    // expected to return true after failed writes too, so the unwritable run also ends with 0.
    Logger logger;
    // The prefix with its space is 11 characters, so "unwritable read-only" leaves the folder name
    // "read-only". Two entries are sent so that one report per run can be told from one per entry.
    if (message.startsWith(QLatin1String("unwritable "))) {
        logger.SetupLogger(message.mid(11), QStringLiteral("log.txt"), QStringLiteral("first private entry"));
        logger.SaveData(QStringLiteral("second private entry"));
        return Logger::waitForWrites() ? 0 : 1;
    }
    logger.SetupLogger(QStringLiteral("runs"), QStringLiteral("log.txt"), message);
    return Logger::waitForWrites() ? 0 : 1;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data fills
// the table for its namesake. Keep savingBeforeSetUpWritesNothing first, since later cases leave a
// current file and a documents folder behind. Cases that compare whole contents each use a log
// file of their own.
class TestLogger : public QObject
{
    Q_OBJECT

public:
    explicit TestLogger(TestHome &home) : m_home(home) {}

private:
    // Held by reference, so the TestHome must outlive this object.
    TestHome &m_home;

    [[nodiscard]] QString logPath(const QString &relative) const { return m_home.documents() + QLatin1Char('/') + relative; }

private slots:
    // Runs before every test and every data row, so the clock cleared in twoRunsAppendToOneLog is
    // fixed again for the next case.
    void init() { Logger::setClock(&fixedDate); }

    void savingBeforeSetUpWritesNothing()
    {
        Logger logger;
        logger.SaveData(QStringLiteral("too early"));
        QVERIFY(Logger::waitForWrites());
        QVERIFY(Logger::currentFile().isEmpty());
        QVERIFY(!QFileInfo::exists(m_home.documents()));
    }

    void dateText_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<bool>("germanLocale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("UTC") << fixedDate() << false << "Tue Dec 22 20:07:23 GMT+0000 2026";
        QTest::newRow("single-digit day, morning, one hour east")
            << QDateTime(QDate(2026, 3, 5), QTime(7, 4, 9), Qt::OffsetFromUTC, 3600) << false
            << "Thu Mar 5 07:04:09 GMT+0100 2026";
        // The offset is -12600 seconds, written as a sign, two digits for the hours and two for
        // the minutes: -0330.
        QTest::newRow("west with minutes")
            << QDateTime(QDate(2026, 1, 1), QTime(0, 0, 0), Qt::OffsetFromUTC, -(3 * 3600 + 30 * 60)) << false
            << "Thu Jan 1 00:00:00 GMT-0330 2026";
        QTest::newRow("English names under a German locale")
            << QDateTime(QDate(2027, 7, 4), QTime(23, 59, 59), Qt::OffsetFromUTC, 5 * 3600 + 45 * 60) << true
            << "Sun Jul 4 23:59:59 GMT+0545 2027";
    }

    void dateText()
    {
        QFETCH(QDateTime, when);
        QFETCH(bool, germanLocale);
        QFETCH(QString, expected);
        const QLocale previous;
        if (germanLocale)
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QString text = Logger::dateText(when);
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // leave the German locale to later cases.
        QLocale::setDefault(previous);
        QCOMPARE(text, expected);
    }

    void newFileGetsExactEntries()
    {
        Logger logger;
        logger.SetupLogger(QStringLiteral("fresh/deeper"), QStringLiteral("log.txt"), QStringLiteral("first"));
        logger.SaveData(QStringLiteral("zweite Meldung: Grünspecht"));
        QVERIFY(Logger::waitForWrites());
        const QByteArray expected = fixedEntryHead + "first\n" + fixedEntryHead + "zweite Meldung: Gr\xc3\xbcnspecht\n";
        QCOMPARE(TestHome::read(logPath(QStringLiteral("fresh/deeper/log.txt"))), expected);
        // The position counts bytes, not characters: 64 for the first entry and 58 + 27 + 1 = 86
        // for the second make 150, with the ü taking two bytes.
        QCOMPARE(Logger::currentPos(), qint64(expected.size()));
        QCOMPARE(Logger::lastMessage(), QStringLiteral("zweite Meldung: Grünspecht"));
    }

    void messageStaysOneEntry_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("written"); // the message as it stands in its entry
        QTest::newRow("plain text and UTF-8 unchanged") << QByteArray("Gr\xc3\xbcnspecht \"x\" \xf0\x9f\xa6\x85")
                                                        << QByteArray("Gr\xc3\xbcnspecht \"x\" \xf0\x9f\xa6\x85");
        QTest::newRow("line break before a forged entry")
            << QByteArray("a\n\nDate stamp: Tue Dec 22 20:07:23 GMT+0000 2026   Message: forged")
            << QByteArray("a\\n\\nDate stamp: Tue Dec 22 20:07:23 GMT+0000 2026   Message: forged");
        QTest::newRow("carriage return and tab") << QByteArray("a\r\nb\tc") << QByteArray("a\\r\\nb\\tc");
        // The length 7 is given because the data holds a zero byte, at which a plain C string
        // would end.
        QTest::newRow("other control bytes and DEL") << QByteArray("\x1b[2J\x00\x7f\x01", 7)
                                                     << QByteArray("\\u001b[2J\\u0000\\u007f\\u0001");
        QTest::newRow("backslash doubled, so an escape in the text stays apart")
            << QByteArray("C:\\n and \\u0041") << QByteArray("C:\\\\n and \\\\u0041");
        // The literals are split because b, c and d are hex digits and would otherwise be read as
        // part of the escape before them.
        QTest::newRow("Unicode next line, line and paragraph separators")
            << QByteArray("a\xc2\x85" "b\xe2\x80\xa8" "c\xe2\x80\xa9" "d") << QByteArray("a\\u0085b\\u2028c\\u2029d");
        // U+0085 is c2 85 and the no-break space c2 a0; U+2028 is e2 80 a8 and the ellipsis e2 80
        // a6. Escaping by the lead bytes alone would garble this text.
        QTest::newRow("no-break space and ellipsis, which share the separators' lead bytes")
            << QByteArray("\xc2\xa0\xe2\x80\xa6") << QByteArray("\xc2\xa0\xe2\x80\xa6");
    }

    // Whatever a message holds, it is one entry: the file's line ends are its own.
    void messageStaysOneEntry()
    {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, written);
        QCOMPARE(Logger::entryBytes(fixedDate(), message), fixedEntryHead + written + '\n');

        Logger logger;
        // All rows share this file, so the entries of the row before must go first. The first row
        // finds nothing to remove, which is why the result is not checked.
        QFile::remove(logPath(QStringLiteral("escaped/log.txt")));
        logger.SetupLogger(QStringLiteral("escaped"), QStringLiteral("log.txt"), QStringLiteral("first"));
        logger.SaveDataUtf8(message);
        QVERIFY(Logger::waitForWrites());
        const QByteArray expected = fixedEntryHead + "first\n" + fixedEntryHead + written + '\n';
        QCOMPARE(TestHome::read(Logger::currentFile()), expected);
        QCOMPARE(Logger::currentPos(), qint64(expected.size()));
        QCOMPARE(Logger::lastMessage().toUtf8(), message); // only the file holds the escapes
    }

    void defaultNamesWhenNoneAreGiven()
    {
        Logger logger;
        logger.SetupLogger({}, {}, QStringLiteral("defaults"));
        QVERIFY(Logger::waitForWrites());
        QCOMPARE(Logger::currentFile(), logPath(QStringLiteral("AirLogger/AirLogger.txt")));
        QVERIFY(TestHome::read(Logger::currentFile()).endsWith("Message: defaults\n"));
    }

    void namesCannotLeadOutsideTheDocuments_data()
    {
        QTest::addColumn<QString>("directoryName");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("expectedFile");
        QTest::addColumn<bool>("warned");
        QTest::newRow("sub-directory inside") << "a/b" << "f.txt" << "a/b/f.txt" << false;
        QTest::newRow("climbing directory") << "../out" << "f.txt" << "AirLogger/f.txt" << true;
        QTest::newRow("absolute directory") << "/tmp" << "f.txt" << "AirLogger/f.txt" << true;
        // From "inside", one step up reaches the documents folder and the second leaves it. Only
        // the offending name falls back to its default, so the folder stays here, just as f.txt
        // stays in the two rows above.
        QTest::newRow("climbing file name") << "inside" << "../../f.txt" << "inside/AirLogger.txt" << true;
    }

    void namesCannotLeadOutsideTheDocuments()
    {
        QFETCH(QString, directoryName);
        QFETCH(QString, fileName);
        QFETCH(QString, expectedFile);
        QFETCH(bool, warned);
        // ignoreMessage() also demands the message: the test fails if no such warning arrives.
        if (warned)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("leads outside")));
        Logger logger;
        logger.SetupLogger(directoryName, fileName, QStringLiteral("confined"));
        QVERIFY(Logger::waitForWrites());
        QCOMPARE(Logger::currentFile(), logPath(expectedFile));
    }

    void firstEntryGoesBehindExistingContent()
    {
        const QString path = logPath(QStringLiteral("existing/log.txt"));
        const QByteArray old = "earlier run's text, no line feed at the end";
        QVERIFY(TestHome::write(path, old));
        Logger logger;
        logger.SetupLogger(QStringLiteral("existing"), QStringLiteral("log.txt"), QStringLiteral("INIT APP"));
        // Compared before waitForWrites(), so the position must already count the new entry when
        // SetupLogger returns. The 9 is "INIT APP" and its line feed: 43 + 58 + 9 = 110.
        QCOMPARE(Logger::currentPos(), qint64(old.size() + fixedEntryHead.size() + 9));
        QVERIFY(Logger::waitForWrites());
        QCOMPARE(TestHome::read(path), old + fixedEntryHead + "INIT APP\n");
    }

    void contentWrittenMeanwhileIsNeverOverwritten()
    {
        // Another writer grows the file behind the logger's back, so the position found at
        // set-up is stale; the next entry still goes behind everything.
        Logger logger;
        logger.SetupLogger(QStringLiteral("shared"), QStringLiteral("log.txt"), QStringLiteral("one"));
        QVERIFY(Logger::waitForWrites());
        const QString path = logPath(QStringLiteral("shared/log.txt"));
        {
            // The inner scope closes the file, which flushes QFile's buffer before the logger
            // writes again.
            QFile other(path);
            QVERIFY(other.open(QIODevice::Append));
            other.write("written by someone else\n");
        }
        // After "one" the logger's position is 58 + 4 = 62, and the foreign line adds 24 bytes, so
        // "two" has to start at 86. Writing at 62 would destroy that line.
        logger.SaveData(QStringLiteral("two"));
        QVERIFY(Logger::waitForWrites());
        QCOMPARE(TestHome::read(path), fixedEntryHead + "one\nwritten by someone else\n" + fixedEntryHead + "two\n");
    }

    void twoRunsAppendToOneLog()
    {
        Logger::setClock({});
        for (const char *message : {"run one", "run two"}) {
            QProcess run;
            run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), QString::fromLatin1(message)});
            // Waiting here lets the first run end before the second starts, which settles the
            // order of the entries.
            QVERIFY(run.waitForFinished(30000));
            QCOMPARE(run.exitCode(), 0);
        }
        // runChild sets no clock, so the stamps are matched by their shape. The pattern spans the
        // whole file, so a second run that replaced the first entry would not match.
        static const QRegularExpression twoEntries(QStringLiteral(
            "^\nDate stamp: \\w{3} \\w{3} \\d{1,2} \\d\\d:\\d\\d:\\d\\d GMT[+-]\\d{4} \\d{4}   Message: run one\n"
            "\nDate stamp: [^\n]+   Message: run two\n$"));
        const QString content = QString::fromUtf8(TestHome::read(logPath(QStringLiteral("runs/log.txt"))));
        QVERIFY2(twoEntries.match(content).hasMatch(), qPrintable(content));
    }

    void writeErrorSendsIOError()
    {
        Logger logger;
        logger.sendNotice(Logger::IOError); // nobody listens yet: nothing happens
        int notices = 0;
        QThread *deliveredOn = nullptr;
        // The lambda changes locals by reference and without a lock, so it relies on being called
        // on this thread, as checked below.
        const auto id = logger.subscribe(Logger::IOError, [&] {
            ++notices;
            deliveredOn = QThread::currentThread();
        });
        // The log file's place is taken by a directory: every write fails.
        QVERIFY(QDir().mkpath(logPath(QStringLiteral("blocked/log.txt"))));
        logger.SetupLogger(QStringLiteral("blocked"), QStringLiteral("log.txt"), QStringLiteral("lost"));
        logger.SaveData(QStringLiteral("lost too"));
        QVERIFY(Logger::waitForWrites());
        // The entry from SetupLogger and the one from SaveData both fail, and each sends a notice.
        // Both must have been delivered by the time waitForWrites() returns.
        QCOMPARE(notices, 2);
        QCOMPARE(deliveredOn, QThread::currentThread());
        QVERIFY(QFileInfo(logPath(QStringLiteral("blocked/log.txt"))).isDir());

        logger.unsubscribe(Logger::IOError, id);
        // This write fails as well, so an unchanged count shows that the subscription has ended.
        logger.SaveData(QStringLiteral("unheard"));
        QVERIFY(Logger::waitForWrites());
        QCOMPARE(notices, 2);
    }

    void unwritableLogIsNamedOnceOnStandardError_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<bool>("readOnlyDocuments");
        QTest::newRow("its folder is a file") << QStringLiteral("folder-is-a-file") << false;
        QTest::newRow("the file is a folder") << QStringLiteral("file-is-a-folder") << false;
        QTest::newRow("the documents folder is read-only") << QStringLiteral("read-only") << true;
    }

    void unwritableLogIsNamedOnceOnStandardError()
    {
        QFETCH(QString, obstacle);
        QFETCH(bool, readOnlyDocuments);
        // A home of its own, open to the unprivileged user of the read-only case.
        QTemporaryDir home;
        const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                          | QFile::ReadOther | QFile::ExeOther;
        QFile::setPermissions(home.path(), open);
        const QString documents = home.filePath(QStringLiteral("Documents"));
        QVERIFY(QDir().mkpath(documents));
        const QString folder = documents + QLatin1Char('/') + obstacle;
        // The read-only case matches neither branch: its folder does not exist, and creating it is
        // what must fail.
        if (obstacle == QLatin1String("folder-is-a-file"))
            QVERIFY(TestHome::write(folder, "not a folder"));
        else if (obstacle == QLatin1String("file-is-a-folder"))
            QVERIFY(QDir().mkpath(folder + QStringLiteral("/log.txt")));
        if (readOnlyDocuments)
            QFile::setPermissions(documents, open & ~QFile::WriteOwner);

        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Puts the child's documents folder under the temporary home, where the obstacle was
        // prepared.
        env.insert(QStringLiteral("HOME"), home.path());
        run.setProcessEnvironment(env);
        const QStringList args{QStringLiteral("--child"), QStringLiteral("unwritable ") + obstacle};
        // Permission bits do not hold back root, so the read-only case goes through
        // TestHome::unprivileged. The other two obstacles stop any user.
        const auto [program, arguments] = readOnlyDocuments
            ? TestHome::unprivileged(QCoreApplication::applicationFilePath(), args)
            : std::pair{QCoreApplication::applicationFilePath(), args};
        run.start(program, arguments);
        QVERIFY(run.waitForFinished(30000));
        QFile::setPermissions(documents, open);
        QCOMPARE(run.exitCode(), 0);

        const QByteArray err = run.readAllStandardError();
        QByteArrayList lines;
        // Only lines with this phrase count, as other output may share the stream. Two entries
        // fail in the child, yet one line is expected.
        for (const QByteArray &line : err.split('\n')) {
            if (line.contains("diagnostic log"))
                lines << line;
        }
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.front().contains((folder + QStringLiteral("/log.txt")).toUtf8()), lines.front().constData());
        QVERIFY2(!err.contains("private entry"), err.constData());
    }

    void debugLinesGoToTheLoggerCategory()
    {
        QVERIFY(!lcAirLogger().isDebugEnabled());
        previousFilter = QLoggingCategory::installFilter(&enableLoggerDebug);
        Logger logger;
        QTest::ignoreMessage(QtDebugMsg, "setting up logger");
        QTest::ignoreMessage(QtDebugMsg, "loadedfile currentPos 0");
        QTest::ignoreMessage(QtDebugMsg, "loadedfile new currentPos 0");
        logger.SetupLogger(QStringLiteral("debug"), QStringLiteral("log.txt"), QStringLiteral("a"));
        const QString pos = QString::number(Logger::currentPos());
        // One entry of 58 + 2 bytes puts the position at 60. The line names where "b" begins, not
        // where it ends.
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("existing file currentPos ") + pos));
        logger.SaveData(QStringLiteral("b"));
        QVERIFY(Logger::waitForWrites());

        Logger again;
        // Read after waitForWrites(), so both entries count: 2 * 60 = 120. A second Logger on this
        // file has to start from that size instead of 0.
        const QString size = QString::number(QFileInfo(logPath(QStringLiteral("debug/log.txt"))).size());
        QTest::ignoreMessage(QtDebugMsg, "setting up logger");
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("----- loaded file currentPos ") + size));
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("existing file currentPos ") + size));
        again.SetupLogger(QStringLiteral("debug"), QStringLiteral("log.txt"), QStringLiteral("c"));
        // The filter comes off before the wait, so the announced lines must be printed by the time
        // SetupLogger returns. A later one would be suppressed and fail the test as missing.
        QLoggingCategory::installFilter(previousFilter);
        QVERIFY(Logger::waitForWrites());
    }
};

// The process cases compare what runChild returns, as the exit code, with 0.
int main(int argc, char **argv) { return TestHome::mainWithChildren<TestLogger>(argc, argv, &runChild); }

#include "tst_logger.moc"

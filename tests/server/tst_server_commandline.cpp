// tarvelo-server's arguments: what serve's options turn into, and the mistakes that are
// refused with a message instead of starting a server on something else.
#include "CommandLine.h"
#include "HttpService.h"

#include <QTest>

#include <thread>

using tarvelo::server::CommandLine;
using tarvelo::server::HttpService;

namespace {

// Splits at spaces and drops empty pieces, so an argument in these rows cannot contain a space or
// be empty. The program's name is not part of the line.
std::vector<std::string> words(const QString &line)
{
    std::vector<std::string> out;
    for (const QString &word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        out.push_back(word.toStdString());
    return out;
}

} // namespace

// Each row gives a command line as one string, which words() splits and CommandLine::parse turns
// into either a result or a message. Qt Test runs a slot once for each row of the _data slot with
// the same name. No server is started: the thread counts are asked of HttpService's static
// functions.
class TestServerCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void serveOptions_data()
    {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("threads");
        // 0 threads means that none were given; the default row of threadCounts shows what it
        // turns into.
        QTest::newRow("defaults") << QStringLiteral("serve --db x.db") << QStringLiteral("127.0.0.1") << 8080 << 0;
        QTest::newRow("one thread") << QStringLiteral("serve --db x.db --threads 1") << QStringLiteral("127.0.0.1") << 8080 << 1;
        // 256 is the highest number accepted, and 257 is among the refused rows. The database
        // comes last here, since the order of options is free.
        QTest::newRow("most threads") << QStringLiteral("serve --threads 256 --db x.db") << QStringLiteral("127.0.0.1") << 8080 << 256;
        // Repeating the option is no mistake: the 5 replaces the 3.
        QTest::newRow("last --threads wins") << QStringLiteral("serve --db x.db --threads 3 --threads 5")
                                             << QStringLiteral("127.0.0.1") << 8080 << 5;
        QTest::newRow("listen and threads") << QStringLiteral("serve --listen 10.0.0.2:9000 --threads 4 --db x.db")
                                            << QStringLiteral("10.0.0.2") << 9000 << 4;
        // The brackets keep the address's own colons apart from the one before the port, and they
        // are not part of the host. Port 0 is accepted.
        QTest::newRow("IPv6 listen") << QStringLiteral("serve --db x.db --listen [::1]:0") << QStringLiteral("::1") << 0 << 0;
    }
    void serveOptions()
    {
        QFETCH(QString, arguments);
        std::string error;
        const auto cl = CommandLine::parse(words(arguments), error);
        // The result tests false when the line was refused, and error then holds the reason shown
        // here.
        QVERIFY2(cl, error.c_str());
        QCOMPARE(cl->command, CommandLine::Command::Serve);
        QCOMPARE(cl->database, std::string("x.db"));
        // QTEST compares with the row's column of the given name, so these strings must match
        // those in the _data slot.
        QTEST(QString::fromStdString(cl->host), "host");
        QTEST(cl->port, "port");
        QTEST(cl->threads, "threads");
    }

    void metricsListener_data()
    {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        // Off is -1 and not 0, because 0 is a port that can be asked for, as the 127/8 row does.
        QTest::newRow("off unless given") << QStringLiteral("serve --db x.db") << QString() << -1;
        QTest::newRow("IPv4 loopback") << QStringLiteral("serve --db x.db --metrics-listen 127.0.0.1:9464")
                                       << QStringLiteral("127.0.0.1") << 9464;
        QTest::newRow("anywhere in 127/8") << QStringLiteral("serve --db x.db --metrics-listen 127.8.9.10:0")
                                           << QStringLiteral("127.8.9.10") << 0;
        QTest::newRow("IPv6 loopback") << QStringLiteral("serve --db x.db --metrics-listen [::1]:9464") << QStringLiteral("::1") << 9464;
        // An IPv6 spelling of an IPv4 loopback address. It needs no permission either, and the
        // host is kept as it was written.
        QTest::newRow("IPv4 loopback mapped to IPv6")
            << QStringLiteral("serve --db x.db --metrics-listen [::ffff:127.0.0.1]:9464") << QStringLiteral("::ffff:127.0.0.1") << 9464;
        QTest::newRow("localhost") << QStringLiteral("serve --db x.db --metrics-listen localhost:9464") << QStringLiteral("localhost") << 9464;
        QTest::newRow("another machine's, when asked for")
            << QStringLiteral("serve --db x.db --metrics-listen 10.0.0.2:9464 --metrics-allow-remote") << QStringLiteral("10.0.0.2") << 9464;
        // The permission stands before the address it is for, so the parser cannot judge an
        // address by only the options that follow it.
        QTest::newRow("every interface, when asked for")
            << QStringLiteral("serve --metrics-allow-remote --db x.db --metrics-listen 0.0.0.0:9464") << QStringLiteral("0.0.0.0") << 9464;
    }
    void metricsListener()
    {
        QFETCH(QString, arguments);
        std::string error;
        const auto cl = CommandLine::parse(words(arguments), error);
        QVERIFY2(cl, error.c_str());
        QTEST(QString::fromStdString(cl->metricsHost), "host");
        QTEST(cl->metricsPort, "port");
        // The public listener stays where it was.
        QCOMPARE(cl->host, std::string("127.0.0.1"));
        QCOMPARE(cl->port, 8080);
    }

    void refused_data()
    {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QString>("error");
        const QString threads = QStringLiteral("--threads wants a whole number from 1 to 256");
        // Although 0 stands for the default inside, it cannot be given on the command line.
        QTest::newRow("threads zero") << QStringLiteral("serve --db x.db --threads 0") << threads;
        QTest::newRow("threads above the limit") << QStringLiteral("serve --db x.db --threads 257") << threads;
        QTest::newRow("threads negative") << QStringLiteral("serve --db x.db --threads -2") << threads;
        // Functions such as strtol would read "+2" as 2 and stop quietly after the 4 in "4x"; here
        // the whole word has to be a plain number.
        QTest::newRow("threads with a plus sign") << QStringLiteral("serve --db x.db --threads +2") << threads;
        QTest::newRow("threads with trailing text") << QStringLiteral("serve --db x.db --threads 4x") << threads;
        QTest::newRow("threads as a fraction") << QStringLiteral("serve --db x.db --threads 1.5") << threads;
        // Too large for a 32-bit int, so it must be refused and not wrapped into some number
        // within the range.
        QTest::newRow("threads beyond int") << QStringLiteral("serve --db x.db --threads 99999999999") << threads;
        QTest::newRow("threads without a value") << QStringLiteral("serve --db x.db --threads")
                                                 << QStringLiteral("--threads needs a value");
        // The option exists, but only for serve, and the message names the command it was given
        // to.
        QTest::newRow("threads for another command") << QStringLiteral("add-account --db x.db --user 1 --threads 2")
                                                     << QStringLiteral("unknown option for add-account: --threads");
        QTest::newRow("listen without a port") << QStringLiteral("serve --db x.db --listen 127.0.0.1")
                                               << QStringLiteral("--listen wants HOST:PORT, for example 127.0.0.1:8080");
        // One above 65535, the highest port that 16 bits can hold.
        QTest::newRow("listen port too large") << QStringLiteral("serve --db x.db --listen 127.0.0.1:65536")
                                               << QStringLiteral("--listen wants HOST:PORT, for example 127.0.0.1:8080");
        QTest::newRow("serve without a database") << QStringLiteral("serve --threads 2")
                                                  << QStringLiteral("serve needs --db DATABASE");
        const QString remote = QStringLiteral(" is not a loopback address; add --metrics-allow-remote to serve the metrics "
                                              "to other machines");
        QTest::newRow("metrics on every interface") << QStringLiteral("serve --db x.db --metrics-listen 0.0.0.0:9464")
                                                    << QStringLiteral("--metrics-listen 0.0.0.0") + remote;
        // The message shows the host without its brackets, as it is after parsing.
        QTest::newRow("metrics on every IPv6 interface") << QStringLiteral("serve --db x.db --metrics-listen [::]:9464")
                                                         << QStringLiteral("--metrics-listen ::") + remote;
        QTest::newRow("metrics on a private address") << QStringLiteral("serve --db x.db --metrics-listen 10.0.0.2:9464")
                                                      << QStringLiteral("--metrics-listen 10.0.0.2") + remote;
        QTest::newRow("metrics on a host name") << QStringLiteral("serve --db x.db --metrics-listen metrics.example.org:9464")
                                                << QStringLiteral("--metrics-listen metrics.example.org") + remote;
        QTest::newRow("metrics without a port") << QStringLiteral("serve --db x.db --metrics-listen 127.0.0.1")
                                                << QStringLiteral("--metrics-listen wants HOST:PORT, for example 127.0.0.1:9464");
        // The permission alone would do nothing, so it is refused instead of being ignored.
        QTest::newRow("remote metrics without a listener") << QStringLiteral("serve --db x.db --metrics-allow-remote")
                                                           << QStringLiteral("--metrics-allow-remote goes with --metrics-listen HOST:PORT");
    }
    void refused()
    {
        QFETCH(QString, arguments);
        QFETCH(QString, error);
        std::string message;
        QVERIFY(!CommandLine::parse(words(arguments), message));
        // The whole text is compared, so rewording a message in the parser means changing its rows
        // too.
        QCOMPARE(QString::fromStdString(message), error);
    }

    // The handler threads, and with them the database connections, follow the I/O threads:
    // twice as many, never fewer than 8; without a setting, the cores decide.
    void threadCounts_data()
    {
        QTest::addColumn<unsigned>("setting");
        QTest::addColumn<unsigned>("io");
        QTest::addColumn<int>("handlers");
        const unsigned cores = std::thread::hardware_concurrency();
        QTest::newRow("one") << 1u << 1u << 8;
        // Twice 4 is exactly the minimum of 8. Five is therefore the first setting where doubling
        // decides, with 10.
        QTest::newRow("four: still the minimum") << 4u << 4u << 8;
        QTest::newRow("five") << 5u << 5u << 10;
        QTest::newRow("the most") << 256u << 256u << 512;
        // hardware_concurrency() may return 0 when the number of cores is unknown, which gives 2
        // I/O threads and 8 handlers. With 16 cores it is 16 and 32. The expected values are
        // worked out on the machine that runs the test, so they differ from one to another.
        QTest::newRow("default: the cores") << 0u << std::max(2u, cores) << int(std::max(8u, 2 * std::max(1u, cores)));
    }
    void threadCounts()
    {
        QFETCH(unsigned, setting);
        QTEST(HttpService::ioThreadsFor(setting), "io");
        // The cast gives the type of the handlers column, as QTEST needs both sides to have the
        // same type.
        QTEST(int(HttpService::workerThreads(setting)), "handlers");
    }
};

QTEST_GUILESS_MAIN(TestServerCommandLine)
#include "tst_server_commandline.moc"

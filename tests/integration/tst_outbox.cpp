// The outbox against the real server: entries made while the server is away are sent, in
// order, once it is back; a refused entry says why and can be sent again; and entries reach
// the server exactly once however often the app is killed while it sends them.
#include "core/TestHome.h"
#include "server/ServerProcess.h"

#include "flows/Outbox.h"
#include "flows/OutboxSender.h"
#include "model/GlobalSettings.h"
#include "services/tarvelo/Tarvelo.h"

#include "localstore/LocalSharedStore.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTest>

#include <map>

using flows::Outbox;
using flows::OutboxEntry;
using flows::OutboxSender;

namespace {

QString configPath() { return QDir(qEnvironmentVariable("HOME")).filePath(QStringLiteral("outbox.conf")); }

void writeConfig(const QUrl &gateway, const QUrl &data, const QString &session)
{
    QFile f(configPath());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the configuration");
    f.write(QStringLiteral("ApiServer=%1\nDataServiceBaseUrl=%2\nUserID=1\nSessionID=%3\n")
                .arg(gateway.toString(), data.toString(), session)
                .toUtf8());
}

void loadConfig()
{
    model::GlobalSettings::load({"t", "--config", configPath()});
    QSettings settings(configPath(), QSettings::IniFormat);
    services::tarvelo::Tarvelo::setDataServiceBaseUrl(settings.value(QStringLiteral("DataServiceBaseUrl")).toString());
}

OutboxEntry siteNamed(const QString &name, int countryPosition = 0)
{
    OutboxEntry e;
    e.kind = OutboxEntry::Kind::Site;
    e.site = {name, QStringLiteral("today"), QString(), QStringLiteral("desc"), QStringLiteral("loc"), QStringLiteral("Tester")};
    e.countryPosition = countryPosition;
    return e;
}

// How many sites of each name the server's tree holds, in tree order.
// The server's sites in the order it made them (by number; it lists them by name).
QList<QString> siteNames(ServerProcess &server, const QString &session)
{
    std::map<qint64, QString> byNumber;
    const auto reply = server.get(server.countriesUrl(QStringLiteral("1"), session));
    for (const QJsonValue &c : QJsonDocument::fromJson(reply.body).array())
        for (const QJsonValue &s : c.toObject()[QStringLiteral("sites")].toArray())
            byNumber.emplace(s.toObject()[QStringLiteral("index")].toString().toLongLong(), s.toObject()[QStringLiteral("site")].toString());
    QList<QString> names;
    for (const auto &[number, name] : byNumber)
        names << name;
    return names;
}

// A run of the app that only sends what the outbox holds, then says how many are left.
int runChild(const QString &mode)
{
    loadConfig();
    if (mode.startsWith(QLatin1String("add:"))) {
        for (int k = 0; k < mode.mid(4).toInt(); ++k)
            Outbox::instance().add(siteNamed(QStringLiteral("kill %1").arg(k)));
        return 0;
    }
    if (mode == QLatin1String("send")) {
        OutboxSender::setPauses(std::chrono::milliseconds(20), std::chrono::milliseconds(100));
        OutboxSender::instance().start();
        const bool emptied = QTest::qWaitFor([] { return Outbox::instance().entries().empty() && !OutboxSender::instance().sending(); }, 60000);
        // The last call's connection and refresh free themselves from the event loop: let them
        // before the process ends, so nothing is left for the leak checker.
        QTest::qWait(100);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::printf("%s\n", emptied ? "empty" : "left");
        std::fflush(stdout);
        return emptied ? 0 : 1;
    }
    return 2;
}

} // namespace

class TestOutbox : public QObject
{
    Q_OBJECT

    TestHome &m_home;
    ServerProcess m_server;
    QString m_session;
    int m_run = 0;

public:
    explicit TestOutbox(TestHome &home) : m_home(home) {}

private:
    void freshStore()
    {
        qputenv("TARVELO_DATA_DIR", (m_home.path() + QStringLiteral("/data%1").arg(++m_run)).toUtf8());
        platform::LocalSharedStore::closeAll();
        Outbox::instance().reload();
    }

private slots:
    void initTestCase()
    {
        m_session = m_server.addAccount(QStringLiteral("1"));
        QVERIFY(!m_session.isEmpty());
        QVERIFY(m_server.start());
        OutboxSender::setPauses(std::chrono::milliseconds(20), std::chrono::milliseconds(200));
    }

    // Made while the server cannot be reached, kept, and sent in the order made once it can.
    void sentInOrderWhenTheServerIsBack()
    {
        freshStore();
        writeConfig(QUrl(QStringLiteral("http://127.0.0.1:1/gateway.php")), m_server.url(""), m_session);
        loadConfig();
        for (const char *name : {"first away", "second away", "third away"})
            Outbox::instance().add(siteNamed(QString::fromLatin1(name), 1));
        OutboxSender::instance().start();
        QTest::qWait(150); // the calls fail and wait for their pause
        QCOMPARE(Outbox::instance().entries().size(), std::size_t(3));
        // A restart keeps them.
        platform::LocalSharedStore::closeAll();
        Outbox::instance().reload();
        QCOMPARE(Outbox::instance().entries().size(), std::size_t(3));

        writeConfig(m_server.url("/gateway.php"), m_server.url(""), m_session);
        loadConfig();
        OutboxSender::instance().sendSoon();
        QTRY_VERIFY_WITH_TIMEOUT(Outbox::instance().entries().empty() && !OutboxSender::instance().sending(), 20000);
        const QList<QString> names = siteNames(m_server, m_session);
        const qsizetype first = names.indexOf(QStringLiteral("first away"));
        QVERIFY(first >= 0);
        QCOMPARE(names.mid(first, 3), (QList<QString>{"first away", "second away", "third away"}));
    }

    // A refusal is kept with why; sent again once the cause is gone, it goes through.
    void refusedEntrySaysWhyAndCanBeSentAgain()
    {
        freshStore();
        writeConfig(m_server.url("/gateway.php"), m_server.url(""), QStringLiteral("ffffffffffffffffffffffffffffff"));
        loadConfig();
        const QString id = Outbox::instance().add(siteNamed(QStringLiteral("refused once"), 1));
        OutboxSender::instance().sendSoon();
        QTRY_VERIFY_WITH_TIMEOUT(Outbox::instance().entry(id) && Outbox::instance().entry(id)->state == OutboxEntry::State::Refused, 20000);
        QVERIFY2(Outbox::instance().entry(id)->refusal.contains(QStringLiteral("refused")),
                 qPrintable(Outbox::instance().entry(id)->refusal));

        writeConfig(m_server.url("/gateway.php"), m_server.url(""), m_session);
        loadConfig();
        OutboxSender::instance().sendAgain(id);
        QTRY_VERIFY_WITH_TIMEOUT(!Outbox::instance().entry(id) && !OutboxSender::instance().sending(), 20000);
        QCOMPARE(siteNames(m_server, m_session).count(QStringLiteral("refused once")), 1);

        // Discarded, an entry is gone and never sent.
        const QString gone = Outbox::instance().add(siteNamed(QStringLiteral("never sent"), 1));
        OutboxSender::instance().discard(gone);
        QVERIFY(!Outbox::instance().entry(gone));
    }

    // kill -9 at random moments while entries are being sent: each reaches the server once.
    void eachEntryOnceThroughKills()
    {
        const int rounds = qEnvironmentVariableIntValue("TARVELO_OUTBOX_KILLS") > 0 ? qEnvironmentVariableIntValue("TARVELO_OUTBOX_KILLS") : 12;
        // Only the killed copies send here.
        QTRY_VERIFY_WITH_TIMEOUT(!OutboxSender::instance().sending(), 20000);
        OutboxSender::instance().stop();
        freshStore();
        writeConfig(m_server.url("/gateway.php"), m_server.url(""), m_session);
        const auto child = [](const QString &mode) {
            auto *p = new QProcess;
            p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), mode});
            return p;
        };
        std::unique_ptr<QProcess> adder(child(QStringLiteral("add:15")));
        QVERIFY(adder->waitForFinished(30000));
        QCOMPARE(adder->exitCode(), 0);
        QRandomGenerator random(4242);
        bool emptied = false;
        for (int round = 0; round < rounds + 20 && !emptied; ++round) {
            std::unique_ptr<QProcess> sender(child(QStringLiteral("send")));
            QVERIFY(sender->waitForStarted(10000));
            if (round < rounds) {
                QTest::qWait(20 + random.bounded(250));
                if (sender->state() == QProcess::Running) {
                    sender->kill(); // SIGKILL
                    sender->waitForFinished(10000);
                    continue;
                }
            }
            if (sender->state() != QProcess::NotRunning)
                QVERIFY(sender->waitForFinished(60000));
            emptied = sender->exitCode() == 0 && sender->readAllStandardOutput().contains("empty");
        }
        QVERIFY(emptied);
        const QList<QString> names = siteNames(m_server, m_session);
        for (int k = 0; k < 15; ++k)
            QCOMPARE(names.count(QStringLiteral("kill %1").arg(k)), 1);
    }
};

int main(int argc, char **argv) { return TestHome::mainWithChildren<TestOutbox>(argc, argv, &runChild); }

#include "tst_outbox.moc"

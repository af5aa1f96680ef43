// Kills a writing copy of this program with SIGKILL at random moments and checks after each
// kill that the store opens and holds exactly the tree before the interrupted write or the
// one it was writing: never a mix, never nothing. A few rounds by default; set
// TARVELO_CRASH_ROUNDS for more (bench/store_crash.sh runs 200).
#include "core/TestHome.h"

#include "localstore/LocalSharedStore.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <cstdio>
#include <memory>
#include <optional>

using platform::LocalSharedStore;

namespace {

const QString kStore = QStringLiteral("CrashStore");
const QString kEntry = QStringLiteral("BirdData");

// Tree number k as the device holds it: a header and a body whose every byte depends on k,
// so that pieces of two trees never pass for one.
std::string tree(int k)
{
    std::string bytes = "tree " + std::to_string(k) + "|";
    bytes.append(std::size_t(1) << 20, char('a' + k % 26));
    bytes.append(std::to_string(k * 7919));
    return bytes;
}

// The tree number the bytes are, or nothing when they are no whole tree.
std::optional<int> treeNumber(const std::string &bytes)
{
    if (bytes.rfind("tree ", 0) != 0)
        return std::nullopt;
    const int k = std::atoi(bytes.c_str() + 5);
    if (bytes != tree(k))
        return std::nullopt;
    return k;
}

// The writer: replaces the tree again and again, saying which one before and after each write.
int writeForever(const QString &firstNumber)
{
    LocalSharedStore &store = LocalSharedStore::open(kStore);
    for (int k = firstNumber.toInt();; ++k) {
        std::printf("writing %d\n", k);
        std::fflush(stdout);
        store.set(kEntry, std::make_shared<int>(k), tree(k));
        if (!store.flush())
            return 1;
        std::printf("committed %d\n", k);
        std::fflush(stdout);
    }
}

int rounds()
{
    const int wanted = qEnvironmentVariableIntValue("TARVELO_CRASH_ROUNDS");
    return wanted > 0 ? wanted : 5;
}

} // namespace

class TestStoreCrash : public QObject
{
    Q_OBJECT

public:
    explicit TestStoreCrash(TestHome &) {}

private slots:
    void killedWritesLeaveTheOldOrTheNewTree()
    {
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("seed %u, %d rounds", seed, rounds());
        QRandomGenerator random(seed);
        std::optional<int> stored; // nothing before the first commit
        int next = 1;
        int midWrite = 0;
        int newTree = 0;
        for (int round = 0; round < rounds(); ++round) {
            QProcess writer;
            writer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), QString::number(next)});
            QVERIFY(writer.waitForStarted(30000));
            // Let it write for a moment, then kill it wherever it is.
            QByteArray out;
            QDeadlineTimer started(30000);
            while (!out.contains("writing") && !started.hasExpired() && writer.state() == QProcess::Running) {
                writer.waitForReadyRead(100);
                out += writer.readAllStandardOutput();
            }
            QVERIFY2(out.contains("writing"), out.constData());
            QTest::qSleep(int(random.bounded(40)));
            writer.kill();
            QVERIFY(writer.waitForFinished(30000));
            out += writer.readAllStandardOutput();

            int lastCommitted = -1;
            int lastWriting = -1;
            for (const QByteArray &line : out.split('\n')) {
                if (line.startsWith("committed "))
                    lastCommitted = line.mid(10).toInt();
                else if (line.startsWith("writing "))
                    lastWriting = line.mid(8).toInt();
            }
            LocalSharedStore::closeAll();
            LocalSharedStore &store = LocalSharedStore::open(kStore);
            const std::string *bytes = store.storedBytes(kEntry);
            const std::optional<int> found = bytes ? treeNumber(*bytes) : std::nullopt;
            QVERIFY2(!bytes || found, qPrintable(QStringLiteral("round %1: the stored bytes are no whole tree").arg(round)));
            const std::optional<int> old = lastCommitted >= 0 ? std::optional<int>(lastCommitted) : stored;
            QVERIFY2(found == old || found == lastWriting,
                     qPrintable(QStringLiteral("round %1: found %2, expected %3 or %4")
                                    .arg(round)
                                    .arg(found ? *found : -1)
                                    .arg(old ? *old : -1)
                                    .arg(lastWriting)));
            if (lastWriting > lastCommitted) {
                ++midWrite;
                newTree += found == lastWriting ? 1 : 0;
            }
            stored = found;
            next = (found ? *found : 0) + 1;
            LocalSharedStore::closeAll();
        }
        qInfo("%d kills during a write: the new tree survived %d, the old one %d", midWrite, newTree, midWrite - newTree);
    }
};

int main(int argc, char **argv)
{
    return TestHome::mainWithChildren<TestStoreCrash>(argc, argv, &writeForever);
}

#include "tst_storecrash.moc"

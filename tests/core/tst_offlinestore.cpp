/*
 * Checks how the country tree and the store items survive in a SQLite file on the device, from
 * ordinary reads and writes to damaged files and held locks. Before a test runs, init() points
 * TARVELO_DATA_DIR at a fresh folder; restart() closes the store, so that a following read has to
 * come from the file and not from memory. The same executable is also started as a child process,
 * where runChild writes or prints the fixtures. Trees and items are mostly compared as compact
 * JSON, while comparisons of raw pointers show that a list is held in memory. Damage and competing
 * locks come from Qt's own SQLite driver, on connections apart from the store's.
 */
#include "core/StoreProxyTestAccess.h"
#include "core/TestHome.h"

#include "AirLogger/Logger.h"
#include "model/GlobalSettings.h"
#include "model/proxy/CountriesProxy.h"
#include "model/proxy/StoreItemsJson.h"
#include "model/proxy/StoreProxy.h"
#include "services/tarvelo/ConfigurationFile.h"
#include "services/tarvelo/JsonFilter.h"
#include "valueObjects/Countries.h"
#include "valueObjects/RecordJson.h"

#include "localstore/LocalSharedStore.h"

#include <QDirIterator>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <cstdio>
#include <optional>

using model::GlobalSettings;
using model::proxy::CountriesProxy;
using model::proxy::StoreProxy;
using valueObjects::CountryTree;
using valueObjects::StoreItem;
using valueObjects::StoreItemList;

namespace {

// TARVELO_TEST_DATA has to be a string literal, since the compiler joins it to the rest of the
// path.
const QString FixturePath = QStringLiteral(TARVELO_TEST_DATA "/store/tree.json");

// Decodes the file afresh on every call, so two calls give equal content in two different lists.
// The tests that compare pointers count on that. A fixture that does not decode ends the whole
// run, because no later result would mean anything.
CountryTree fixtureTree()
{
    const QByteArray bytes = TestHome::read(FixturePath);
    // The view borrows the buffer of `bytes` without copying it, so `bytes` has to outlive the
    // decoding.
    auto decoded = services::tarvelo::JsonFilter::decodeCountries(std::string_view(bytes.constData(), bytes.size()));
    if (!decoded.ok())
        qFatal("fixture does not decode: %s", qPrintable(decoded.error));
    return decoded.value;
}

// The first item sets image2 to an empty text and the second leaves it unset. Keep that
// difference: storeItemsReceiptIsReadBack checks that empty and absent are still told apart after
// a restart.
StoreItemList sampleItems()
{
    StoreItem first;
    first.title = "Birds of Doñana";
    first.description = "DVD, 90 min";
    first.link = "https://example.org/dvd";
    first.image1 = "dvd1.png";
    first.image2 = "";
    first.dvd = "true";
    first.sessionStatus = "VALID";
    StoreItem second;
    second.title = "Field guide";
    second.book = "true";
    return {first, second};
}

// A tree as compact JSON: equal texts mean the same fields in the same order.
QByteArray treeJson(const CountryTree &tree) { return QByteArray::fromStdString(valueObjects::RecordJson::writeTree(tree)); }

QByteArray itemsJson(const StoreItemList &items)
{
    return QByteArray::fromStdString(model::proxy::StoreItemsJson::write(items));
}

// The second process of the restart test: writes, or prints what it reads.
int runChild(const QString &mode)
{
    if (mode == QLatin1String("write")) {
        CountriesProxy::setCountries(fixtureTree());
        model::proxy::StoreProxyTestAccess::receive(sampleItems());
        // Log entries may still be on their way to disk, so the child waits for them before it
        // ends.
        AirLogger::Logger::waitForWrites();
        return 0;
    }
    if (mode == QLatin1String("write-and-vanish")) {
        // Ends as a killed run would, right after the commit: no checkpoint, no close.
        CountriesProxy::setCountries(fixtureTree());
        // _Exit runs no destructors and no exit handlers. An ordinary exit could close the
        // database, and SQLite then folds the write-ahead log into the file, which is what this
        // mode has to prevent.
        std::_Exit(0);
    }
    if (mode == QLatin1String("read")) {
        const QByteArray out = treeJson(CountriesProxy::Countries()) + '\n' + itemsJson(*StoreProxy::StoreItems()) + '\n';
        std::fwrite(out.constData(), 1, static_cast<std::size_t>(out.size()), stdout);
        return 0;
    }
    // An unknown mode ends with 2, so a mistyped mode fails the parent's check for exit code 0.
    return 2;
}

// Runs SQL on a store file through Qt's own SQLite driver, as another program would.
bool execSql(const QString &path, const QStringList &statements)
{
    bool ok = true;
    {
        // The inner scope destroys the connection object and its queries before removeDatabase; Qt
        // warns about a connection still in use otherwise. The name "tamper" keeps it apart from
        // other connections in the process.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tamper"));
        db.setDatabaseName(path);
        ok = db.open();
        // A failed statement does not stop the loop: it is logged and clears `ok`, and the
        // remaining statements still run. The caller learns from the result that at least one step
        // failed.
        for (const QString &sql : statements) {
            QSqlQuery q(db);
            if (!q.exec(sql)) {
                qWarning() << "sql failed:" << sql << q.lastError().text();
                ok = false;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("tamper"));
    return ok;
}

} // namespace

// Holds the folder and configuration shared by the helpers. The TestHome is kept by reference, so
// it has to outlive this object.
class TestOfflineStore : public QObject
{
    Q_OBJECT

public:
    explicit TestOfflineStore(TestHome &home) : m_home(home) {}

private:
    TestHome &m_home;
    // Numbers both the data folders and the configuration files, so no name is used twice in a
    // run. The first init() takes data1 and app2.conf, the second data3 and app4.conf.
    int m_run = 0;
    // Set by init(); storeFile() gives a useful path only after that.
    QString m_dataDir;

    // The name the store has when no ApplicationID is configured, as init() leaves it. With
    // another id the file is named after that id, so this path does not follow useApplicationId().
    [[nodiscard]] QString storeFile() const { return m_dataDir + QStringLiteral("/Tarvelo2.sqlite"); }

    // Writes a new configuration file and loads it before GlobalSettings reloads, so the settings
    // are taken from the new content. An empty id writes an empty file, which leaves ApplicationID
    // unset instead of setting it to an empty value.
    void useApplicationId(const QString &id)
    {
        const QString conf = m_home.path() + QStringLiteral("/app%1.conf").arg(++m_run);
        TestHome::write(conf, id.isEmpty() ? QByteArray() : "ApplicationID=" + id.toUtf8() + '\n');
        services::tarvelo::ConfigurationFile::loadFile(conf);
        GlobalSettings::reload();
    }

    // What the audit appended to the log while `action` ran.
    template <class F>
    QByteArray logDuring(F action)
    {
        // Entries still pending from earlier steps must reach the file before its size is taken,
        // or they would be counted as the action's own. The second wait does the same for the
        // entries of the action, and mid() then cuts off everything older.
        AirLogger::Logger::waitForWrites();
        const qint64 before = QFileInfo(m_home.auditLog()).size();
        action();
        AirLogger::Logger::waitForWrites();
        return TestHome::read(m_home.auditLog()).mid(before);
    }

    // Restarts the app's view of the device: the next read opens the file again.
    static void restart() { platform::LocalSharedStore::closeAll(); }

private slots:
    // QTestLib calls this before each test function and before each row of a data-driven one.
    void init()
    {
        // Every test starts with nothing stored, in a folder of its own.
        m_dataDir = m_home.path() + QStringLiteral("/data%1").arg(++m_run);
        qputenv("TARVELO_DATA_DIR", m_dataDir.toUtf8());
        QDir().mkpath(m_dataDir);
        // Closes what the previous test left open, so that the next access opens a store in the
        // new folder.
        restart();
        useApplicationId({});
    }

    // Without a stored value each read makes a new empty list. Appending to one of them must not
    // show in the next read, which it would if a single shared empty list were handed out.
    void emptyReadsAreDistinctAndNeverNull()
    {
        const CountryTree first = CountriesProxy::Countries();
        const CountryTree second = CountriesProxy::Countries();
        QVERIFY(first && second);
        QVERIFY(first->isEmpty() && second->isEmpty());
        QVERIFY(first != second);
        first->append(std::make_shared<valueObjects::Countries>());
        QVERIFY(CountriesProxy::Countries()->isEmpty());

        const auto items = StoreProxy::StoreItems();
        QVERIFY(items && items->empty());
        QVERIFY(items != StoreProxy::StoreItems());
        items->push_back(StoreItem{});
        QVERIFY(StoreProxy::StoreItems()->empty());
    }

    // Both fixture trees have the same content, so comparing JSON could not tell which one is
    // held. The raw pointers can.
    void aReadGivesTheVeryListLastAssigned()
    {
        const CountryTree tree = fixtureTree();
        CountriesProxy::setCountries(tree);
        QCOMPARE(CountriesProxy::Countries().get(), tree.get());
        const CountryTree next = fixtureTree();
        CountriesProxy::setCountries(next);
        QCOMPARE(CountriesProxy::Countries().get(), next.get());
    }

    void assigningNothingClearsTheTreeAndStillAudits()
    {
        CountriesProxy::setCountries(fixtureTree());
        const QByteArray logged = logDuring([] { CountriesProxy::setCountries(nullptr); });
        // The anchors allow exactly one entry: a blank line, the date stamp and INIT APP. Any
        // further entry, such as one for a site, breaks the match.
        static const QRegularExpression onlyInit(QStringLiteral("^\nDate stamp: [^\n]+   Message: INIT APP\n$"));
        QVERIFY2(onlyInit.match(QString::fromUtf8(logged)).hasMatch(), logged.constData());

        const CountryTree read = CountriesProxy::Countries();
        QVERIFY(read && read->isEmpty());
        QVERIFY(read != CountriesProxy::Countries());
        restart();
        QVERIFY(CountriesProxy::Countries()->isEmpty());
        // Clearing removes the entry itself; an empty list left under the name would fail here.
        QVERIFY(!TestHome::storedEntry(storeFile(), QStringLiteral("BirdData")));
    }

    // Both children inherit this process's environment, so TARVELO_DATA_DIR leads them to the
    // folder that init() chose. The writer has ended before the reader starts, so only the file
    // can carry the data across.
    void aSecondProcessReadsWhatTheFirstWrote()
    {
        QProcess writer;
        writer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), QStringLiteral("write")});
        QVERIFY(writer.waitForFinished(30000));
        QCOMPARE(writer.exitCode(), 0);

        QProcess reader;
        reader.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), QStringLiteral("read")});
        QVERIFY(reader.waitForFinished(30000));
        QCOMPARE(reader.exitCode(), 0);
        const QList<QByteArray> lines = reader.readAllStandardOutput().split('\n');
        // The output ends with a line break, so splitting "tree\nitems\n" gives three pieces, the
        // last one empty. Two are enough for the checks below.
        QVERIFY(lines.size() >= 2);
        QCOMPARE(lines.at(0), treeJson(fixtureTree()));
        QCOMPARE(lines.at(1), itemsJson(sampleItems()));

        // This process restarts too: the tree is decoded once and then is the stored list.
        const CountryTree read = CountriesProxy::Countries();
        QCOMPARE(treeJson(read), treeJson(fixtureTree()));
        QCOMPARE(CountriesProxy::Countries().get(), read.get());
        QCOMPARE(*StoreProxy::StoreItems(), sampleItems());
    }

    // The background assignment holds the tree at once, then writes the answer's own bytes and
    // the tag in one go and audits, and only then reports back.
    void backgroundAssignmentWritesBehind()
    {
        // The raw answer and the decoded tree come from the same file, so the bytes and the tree
        // given to the assignment describe the same data.
        const QByteArray json = TestHome::read(FixturePath);
        const CountryTree tree = fixtureTree();
        QObject receiver;
        // Empty until the callback has run, which keeps "not reported yet" apart from a reported
        // failure.
        std::optional<bool> written;
        const QByteArray logged = logDuring([&] {
            CountriesProxy::setCountriesInBackground(tree, "\"t1\"", std::make_shared<const std::string>(json.toStdString()),
                                                     &receiver, [&](bool ok) { written = ok; });
            // Checked before the event loop runs again, so the tree has to be held by the time the
            // call returns, without waiting for the write.
            QCOMPARE(CountriesProxy::Countries().get(), tree.get());
            // qWaitFor keeps processing events while it waits; a callback delivered through the
            // receiver's event loop could not arrive in a plain sleep.
            QVERIFY(QTest::qWaitFor([&] { return written.has_value(); }, 10000));
        });
        QVERIFY(*written);
        QVERIFY(logged.contains("Message: INIT APP\n"));
        QVERIFY(logged.contains("SITE::"));
        // The tree is kept in pieces: the entry is their index, no longer the answer's JSON.
        const std::optional<QByteArray> index = TestHome::storedEntry(storeFile(), QStringLiteral("BirdData"));
        QVERIFY(index && platform::TreeIndex::looksLikeIndex(std::string_view(index->constData(), std::size_t(index->size()))));
        QCOMPARE(TestHome::storedEntry(storeFile(), QStringLiteral("BirdDataTag")), std::optional<QByteArray>("\"t1\""));
        restart();
        QCOMPARE(treeJson(CountriesProxy::Countries()), treeJson(tree));
        QCOMPARE(CountriesProxy::EntityTag(), QByteArray("\"t1\""));
    }

    // Whichever write reaches the device first, the tree assigned last is the one kept there.
    void laterAssignmentWinsOverABackgroundWrite()
    {
        QObject receiver;
        int done = 0;
        CountriesProxy::setCountriesInBackground(fixtureTree(), "\"a\"", nullptr, &receiver, [&](bool) { ++done; });
        // An empty list is a real assignment with its own tag, unlike nullptr, which clears the
        // entry. The background write started first and must not put its tree or tag "a" back over
        // this one.
        CountriesProxy::setCountries(valueObjects::CountriesList::create(), "\"b\"");
        // Only the report is counted, not its result, because the test does not fix how an
        // overtaken write is reported. Waiting for it makes sure that the background work is over
        // before the file is opened again.
        QVERIFY(QTest::qWaitFor([&] { return done == 1; }, 10000));
        QVERIFY(CountriesProxy::Countries()->isEmpty());
        restart();
        QVERIFY(CountriesProxy::Countries()->isEmpty());
        QCOMPARE(CountriesProxy::EntityTag(), QByteArray("\"b\""));
    }

    void storedTreeDecodedInTheBackground()
    {
        const CountryTree tree = fixtureTree();
        CountriesProxy::setCountries(tree, "\"t\"");
        // Drops the held tree, so the background read has something to decode from the file.
        restart();
        QObject receiver;
        CountryTree read;
        bool done = false;
        CountriesProxy::readStoredInBackground(&receiver, [&](CountryTree t) { read = t; done = true; });
        QVERIFY(QTest::qWaitFor([&] { return done; }, 10000));
        QVERIFY(read);
        QCOMPARE(treeJson(read), treeJson(tree));
        QCOMPARE(CountriesProxy::Countries().get(), read.get()); // held from now on

        // Nothing stored: no tree, and no empty list standing in for one.
        CountriesProxy::setCountries(nullptr);
        // The flag must be cleared, or the wait below would end at once. `read` still holds the
        // first tree, so finding it null afterwards proves that the second callback delivered the
        // null.
        done = false;
        CountriesProxy::readStoredInBackground(&receiver, [&](CountryTree t) { read = t; done = true; });
        QVERIFY(QTest::qWaitFor([&] { return done; }, 10000));
        QVERIFY(!read);
    }

    void storeItemsReceiptIsReadBack()
    {
        model::proxy::StoreProxyTestAccess::receive(sampleItems());
        const auto items = StoreProxy::StoreItems();
        QCOMPARE(*items, sampleItems());
        // The same pointer twice: the list is kept after the receipt and is not built anew for
        // each read.
        QCOMPARE(StoreProxy::StoreItems().get(), items.get());
        // Writing the tree afterwards writes the store again and keeps the items.
        CountriesProxy::setCountries(fixtureTree());
        restart();
        const auto reread = StoreProxy::StoreItems();
        QCOMPARE(*reread, sampleItems());
        // Equal lists alone might hide this if the comparison treated empty and absent alike, so
        // both states are checked by themselves.
        QVERIFY(reread->at(0).image2.isPresent() && reread->at(0).image2.isEmpty());
        QVERIFY(reread->at(1).image2.isAbsent());
        QCOMPARE(StoreProxy::StoreItems().get(), reread.get());
    }

    void anotherApplicationIdOpensAnotherStore()
    {
        const CountryTree tree = fixtureTree();
        CountriesProxy::setCountries(tree);
        // No restart() here: the change of id alone has to lead the next read to another store.
        // That read also creates Other.sqlite, which the check after it looks for.
        useApplicationId(QStringLiteral("Other"));
        QVERIFY(CountriesProxy::Countries()->isEmpty());
        QVERIFY(QFileInfo::exists(m_dataDir + QStringLiteral("/Other.sqlite")));
        useApplicationId({});
        // Comparing pointers shows that the first store's tree stayed in memory while the other
        // store was in use, and was not decoded again.
        QCOMPARE(CountriesProxy::Countries().get(), tree.get());
    }

    void unreadableFileIsMovedAside_data()
    {
        // The text picks the branch in the test that prepares the file. "header", "truncate" and
        // "newer" have no branch of their own at the top level; they share the last one, which
        // begins with a valid store.
        QTest::addColumn<QString>("damage");
        QTest::newRow("text file") << "text";
        QTest::newRow("damaged header") << "header";
        QTest::newRow("truncated database") << "truncate";
        QTest::newRow("database of another kind") << "foreign";
        QTest::newRow("our version without our table") << "noTable";
        QTest::newRow("schema 2 without the table of site pieces") << "noPiecesTable";
        QTest::newRow("schema 3 without the search index") << "noSearchIndex";
        QTest::newRow("newer schema version") << "newer";
    }

    // Each row puts a damaged file in place, keeps a copy of its bytes and then reads. The read
    // must give empty lists, leave the damaged bytes unchanged under a new name and start a
    // working store at the old path.
    void unreadableFileIsMovedAside()
    {
        QFETCH(QString, damage);
        const QString file = storeFile();
        if (damage == QLatin1String("text")) {
            QVERIFY(TestHome::write(file, "just some notes, not a store\n"));
        } else if (damage == QLatin1String("foreign")) {
            QVERIFY(execSql(file, {QStringLiteral("CREATE TABLE notes (t TEXT)"), QStringLiteral("INSERT INTO notes VALUES ('x')")}));
        } else if (damage == QLatin1String("noTable")) {
            // The version number alone looks acceptable, so it is the missing table that has to
            // give the file away. The next two branches do the same for versions 2 and 3, each
            // lacking one later part of the schema.
            QVERIFY(execSql(file, {QStringLiteral("CREATE TABLE other (t TEXT)"), QStringLiteral("PRAGMA user_version = 1")}));
        } else if (damage == QLatin1String("noPiecesTable")) {
            QVERIFY(execSql(file, {QStringLiteral("CREATE TABLE entries (name TEXT PRIMARY KEY NOT NULL, bytes TEXT NOT NULL)"),
                                   QStringLiteral("PRAGMA user_version = 2")}));
        } else if (damage == QLatin1String("noSearchIndex")) {
            QVERIFY(execSql(file, {QStringLiteral("CREATE TABLE entries (name TEXT PRIMARY KEY NOT NULL, bytes TEXT NOT NULL)"),
                                   QStringLiteral("CREATE TABLE site_pieces (id INTEGER PRIMARY KEY AUTOINCREMENT, country TEXT NOT NULL, "
                                                  "site TEXT NOT NULL, comments_at INTEGER, head TEXT NOT NULL, findings BLOB NOT NULL, "
                                                  "comments BLOB NOT NULL)"),
                                   QStringLiteral("PRAGMA user_version = 3")}));
        } else {
            // A large tree, so the file spans many pages.
            auto tree = valueObjects::CountriesList::create();
            const CountryTree sample = fixtureTree();
            // Appends the same country pointers 40 times. The records are shared, not copied, but
            // each appearance counts when the tree is written, and that makes the file large.
            for (int i = 0; i < 40; ++i)
                for (const auto &country : *sample)
                    tree->append(country);
            CountriesProxy::setCountries(tree);
            // The store has to be closed before the file is altered, so that no open connection
            // works on it and its content is in the main file and not just in the write-ahead log.
            restart();
            if (damage == QLatin1String("newer")) {
                // Higher than the versions 1 to 3 used in the rows above, so it stands for a file
                // from a later schema.
                QVERIFY(execSql(file, {QStringLiteral("PRAGMA user_version = 9")}));
            } else {
                QByteArray bytes = TestHome::read(file);
                // Guards the truncation: a file just over the limit, 8193 bytes, is cut to 4096,
                // so a sizable start of the database is left while the rest is gone.
                QVERIFY(bytes.size() > 8192);
                // A SQLite database begins with a fixed 16-byte signature. Overwriting just those
                // bytes leaves the rest of the pages as they were.
                if (damage == QLatin1String("header"))
                    bytes.replace(0, 16, QByteArray(16, 'x'));
                else
                    bytes.truncate(bytes.size() / 2);
                QVERIFY(TestHome::write(file, bytes));
            }
        }
        const QByteArray original = TestHome::read(file);
        restart();

        // Has to be set up before the read that causes the warning. QTestLib also fails the test
        // if the message never comes, so this checks the warning as well as hiding it.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("offline store .* is unreadable .*moved it to .*unreadable-.* and started empty")));
        QVERIFY(CountriesProxy::Countries()->isEmpty());
        QVERIFY(StoreProxy::StoreItems()->empty());

        const QStringList aside = QDir(m_dataDir).entryList({QStringLiteral("Tarvelo2.sqlite.unreadable-*")}, QDir::Files);
        // Two reads went before this. Exactly one file set aside shows that the second read used
        // the fresh store and moved nothing again.
        QCOMPARE(aside.size(), 1);
        QCOMPARE(TestHome::read(m_dataDir + QLatin1Char('/') + aside.first()), original);

        // The fresh file works like any other.
        CountriesProxy::setCountries(fixtureTree());
        restart();
        QCOMPARE(treeJson(CountriesProxy::Countries()), treeJson(fixtureTree()));
    }

    void undecodableStoredTreeCountsAsEmpty()
    {
        CountriesProxy::setCountries(fixtureTree());
        restart();
        // The database stays valid and only the entry's text is cut short, so the file must not be
        // moved aside. That is the difference from unreadableFileIsMovedAside.
        QVERIFY(execSql(storeFile(), {QStringLiteral("UPDATE entries SET bytes = '[{\"index\": ' WHERE name = 'BirdData'")}));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("stored country tree .* cannot be read")));
        QVERIFY(CountriesProxy::Countries()->isEmpty());
        // Said once; later reads are quietly empty, and the device keeps the bytes.
        QVERIFY(CountriesProxy::Countries()->isEmpty());
        restart();
        QCOMPARE(TestHome::storedEntry(storeFile(), QStringLiteral("BirdData")), std::optional<QByteArray>("[{\"index\": "));
    }

    void undecodableStoredItemsCountAsEmpty()
    {
        model::proxy::StoreProxyTestAccess::receive(sampleItems());
        restart();
        // Well-formed JSON with a number where a text belongs, so it is the type of the field that
        // has to be refused, not the syntax.
        QVERIFY(execSql(storeFile(), {QStringLiteral("UPDATE entries SET bytes = '[{\"title\": 5}]' WHERE name = 'StoreData'")}));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("stored store items .* cannot be read")));
        QVERIFY(StoreProxy::StoreItems()->empty());
    }

    void interruptedRunsDoNotGrowTheLog()
    {
        // Each run that ends between its commit and the checkpoint leaves its tree in the
        // write-ahead log; the next opening folds it into the file.
        const QString wal = storeFile() + QStringLiteral("-wal");
        // Repeating the cycle shows that nothing piles up: after every child the log has content,
        // and after every reading here it is down to 0 bytes.
        for (int run = 0; run < 3; ++run) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), QStringLiteral("write-and-vanish")});
            QVERIFY(child.waitForFinished(30000));
            QCOMPARE(child.exitCode(), 0);
            QVERIFY(QFileInfo(wal).size() > 0);
            restart();
            QCOMPARE(treeJson(CountriesProxy::Countries()), treeJson(fixtureTree()));
            QCOMPARE(QFileInfo(wal).size(), 0);
        }
    }

    void readOnlyFolderShowsTheStoredTree()
    {
        CountriesProxy::setCountries(fixtureTree());
        model::proxy::StoreProxyTestAccess::receive(sampleItems());
        // Closing first leaves the whole content in the one file that is copied below; a
        // write-ahead log beside it would be left behind.
        restart();
        // The same file in a folder the next run may read but not write.
        QTemporaryDir outer;
        // QTemporaryDir gives access to its owner alone. The child may run as another user, who
        // needs to read this folder and pass through it.
        QFile::setPermissions(outer.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                                | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
        const QString folder = outer.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::copy(storeFile(), folder + QStringLiteral("/Tarvelo2.sqlite")));
        const auto readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        QFile::setPermissions(folder + QStringLiteral("/Tarvelo2.sqlite"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        QFile::setPermissions(folder, readOnly);

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TARVELO_DATA_DIR"), folder);
        child.setProcessEnvironment(env);
        // A superuser is not held back by permission bits, so the command line goes through the
        // helper before the child is started.
        const auto [program, args] = TestHome::unprivileged(QCoreApplication::applicationFilePath(),
                                                            {QStringLiteral("--child"), QStringLiteral("read")});
        child.start(program, args);
        QVERIFY(child.waitForFinished(30000));
        const QByteArray err = child.readAllStandardError();
        // Write permission returns before the checks that follow, since a failed check leaves the
        // function and QTemporaryDir could not then delete what is in the folder.
        QFile::setPermissions(folder, readOnly | QFile::WriteOwner);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(child.readAllStandardOutput(), treeJson(fixtureTree()) + '\n' + itemsJson(sampleItems()) + '\n');
        QVERIFY2(err.contains("cannot be written"), err.constData());
        // SQLite's own wording may appear only together with the explanation that the stored
        // content is shown. An output without "readonly database" passes as it is.
        QVERIFY2(!err.contains("readonly database") || err.contains("showing what it holds"), err.constData());
    }

    void failedWriteKeepsThePreviousCopy()
    {
        const CountryTree before = fixtureTree();
        CountriesProxy::setCountries(before);
        // The raw entry as stored, taken before the failed write, so that the comparison later
        // does not depend on decoding.
        const auto onDevice = TestHome::storedEntry(storeFile(), QStringLiteral("BirdData"));
        QVERIFY(onDevice);

        // With 50 ms the blocked write gives up quickly. The setting outlasts this function, so
        // 5000 is set again once the lock is gone.
        platform::LocalSharedStore::setLockTimeout(50);
        CountryTree after = valueObjects::CountriesList::create();
        QByteArray logged;
        {
            // Another program holds the write lock for the whole assignment.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
            db.setDatabaseName(storeFile());
            QVERIFY(db.open());
            // The temporary query is gone after this line, but the transaction belongs to the
            // connection and stays open until the ROLLBACK.
            QSqlQuery(db).exec(QStringLiteral("BEGIN EXCLUSIVE"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not write the offline store .* the previous copy is kept")));
            logged = logDuring([&] { CountriesProxy::setCountries(after); });
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));
        platform::LocalSharedStore::setLockTimeout(5000);

        // The audit runs even though the tree did not reach the device.
        QVERIFY(logged.contains("Message: INIT APP\n"));
        // This run goes on with the new tree; the device kept the previous one.
        QCOMPARE(CountriesProxy::Countries().get(), after.get());
        QCOMPARE(TestHome::storedEntry(storeFile(), QStringLiteral("BirdData")), onDevice);
        restart();
        // Once memory is dropped, the earlier tree is back, read from the copy that the failed
        // write left alone.
        QCOMPARE(treeJson(CountriesProxy::Countries()), treeJson(before));
    }
};

// Passing runChild lets the tests start this same executable again with --child and a mode.
int main(int argc, char **argv) { return TestHome::mainWithChildren<TestOfflineStore>(argc, argv, &runChild); }

#include "tst_offlinestore.moc"

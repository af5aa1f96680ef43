/*
 * Drives the Tarvelo service over real HTTP against servers run inside the test process, checking
 * both the requests that go out and the results or faults that come back. Most tests take one
 * path: script an HttpFixture, point the static data service address at it, give a service a held
 * tree, make a call, and let awaitOutcome run the event loop until a signal arrives. The base
 * address, the request limits and the Tarvelo2 store belong to the whole process, so a value one
 * test leaves behind is seen by the next. The temporary home has to exist before the first test,
 * because fetching the country tree goes through that store.
 */
#include "core/GzipBombs.h"
#include "core/HttpFixture.h"
#include "core/SettledThreads.h"
#include "core/TestHome.h"
#include "core/UntrustedTlsServer.h"

#include "model/proxy/CountriesProxy.h"
#include "model/proxy/HeldCountries.h"
#include "services/tarvelo/CallResponder.h"
#include "services/tarvelo/ConfigurationFile.h"
#include "services/tarvelo/JsonFilter.h"
#include "services/tarvelo/Tarvelo.h"
#include "valueObjects/Comments.h"
#include "valueObjects/Countries.h"
#include "valueObjects/RecordJson.h"
#include "valueObjects/Sites.h"

#include "localstore/LocalSharedStore.h"
#include "memory/ProcessMemory.h"
#include "remoting/RequestTimeouts.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <map>

using namespace services::tarvelo;
using namespace valueObjects;

// The data tables below have columns of these two types, and QTest finds a column's type through
// Qt's meta type system.
Q_DECLARE_METATYPE(Fault::Kind)
Q_DECLARE_METATYPE(HttpFixture::Pace)

namespace {
// The address in force between tests. Tests that send something replace it first with a local one.
constexpr auto Base = "http://data.example";

// Gives the whole content of a file in the test data directory. A file that cannot be opened ends
// the run through qFatal, where an empty return value would pass for an empty answer.
QByteArray readData(const char *name)
{
    // TARVELO_TEST_DATA must come from the build as a quoted literal, since it is joined to the
    // slash by literal concatenation.
    QFile file(QStringLiteral(TARVELO_TEST_DATA "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing test data %s", name);
    return file.readAll();
}

// The most this process has had resident since it was made, beyond what it had then; -1
// where the system cannot reset its peak (Linux can).
class PeakMemory
{
public:
    // Takes the baseline in a fixed order: give freed heap back, reset the peak mark, then read
    // the resident size. Without the reset, a higher peak from an earlier test would be counted as
    // growth of this one.
    PeakMemory()
    {
        // Freed heap that glibc still holds would hide growth into it.
        platform::ProcessMemory::releaseFreedHeap();
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        if (reset.open(QIODevice::WriteOnly) && reset.write("5") == 1) {
            // QFile buffers the single byte, so it is the close that hands it to the kernel.
            // Reading the size before that would put the baseline ahead of the reset.
            reset.close();
            m_start = platform::ProcessMemory::residentBytes();
        }
    }
    // Peak since the reset minus the baseline: 50 MB at the start and a peak of 70 MB give 20 MB.
    // A result of -1 means unknown, not small, so callers test for it before comparing.
    [[nodiscard]] qint64 growth() const
    {
        const long long peak = platform::ProcessMemory::peakResidentBytes();
        return m_start < 0 || peak < 0 ? -1 : qint64(peak - m_start);
    }

private:
    // Stays -1 unless the reset worked, which makes growth() report unknown instead of a figure
    // that includes older peaks.
    long long m_start = -1;
};

// Notes the address of every request the service makes and sends it to the test's own server
// instead, path and query kept: a call addressed to another host reaches 127.0.0.1 only.
class LocalNetwork : public QNetworkAccessManager
{
public:
    explicit LocalNetwork(QUrl local) : m_local(std::move(local)) {}
    // Addresses as the service asked for them, before the rewrite, in order of issue. The local
    // server cannot tell which host a call was meant for; this list can.
    QList<QUrl> issued;

protected:
    // QNetworkAccessManager sends get, post and the rest through this virtual, so each request is
    // seen whichever call made it. Only a copy of the request is changed: headers, attributes and
    // body go on as the service set them.
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *data) override
    {
        issued << request.url();
        QUrl url = request.url();
        url.setScheme(m_local.scheme());
        url.setHost(m_local.host());
        // Needed along with the host: an address without a port would otherwise go to the default
        // port of its scheme on the local machine.
        url.setPort(m_local.port());
        QNetworkRequest local(request);
        local.setUrl(url);
        return QNetworkAccessManager::createRequest(op, local, data);
    }

private:
    // Only the scheme, host and port of this address are used; a path in it is ignored.
    QUrl m_local;
};

// Records the order of construction steps as a test subclass sees them.
class RecordingService : public _Super_Tarvelo
{
public:
    explicit RecordingService(QNetworkAccessManager *network) : _Super_Tarvelo(network)
    {
        // Called here, where the object already has this class's type. A virtual call made while
        // the base class is being constructed would not reach the override below.
        initialize();
    }
    // The start values -1 and true both differ from the 9 and false the test expects, so a hook
    // that never ran cannot pass for one that did.
    int operationsAtHook = -1;
    bool initializedAtHook = true;

protected:
    // Takes its readings before handing on to the base class, so they show the state in which the
    // hook is entered.
    void preInitializeService() override
    {
        operationsAtHook = int(operations().size());
        initializedAtHook = isInitialized();
        _Super_Tarvelo::preInitializeService();
    }
};

// Waits for the service's next notification; true for a result, false for a fault.
struct Outcome {
    // False for a fault and also when the wait ran out; in the second case the fault below is a
    // default one, without the operation's name.
    bool isResult = false;
    QVariant result;
    Fault fault;
};

// Waits on whichever notification comes first, without looking at its token, so only one call may
// be outstanding. Call it straight after the operation: notifications come from the event loop,
// and one delivered before these connections exist would be missed.
Outcome awaitOutcome(_Super_Tarvelo &service)
{
    Outcome outcome;
    bool done = false;
    auto r = QObject::connect(&service, &_Super_Tarvelo::result, [&](const QVariant &value, const AsyncTokenPtr &) {
        outcome.isResult = true;
        outcome.result = value;
        done = true;
    });
    auto f = QObject::connect(&service, &_Super_Tarvelo::fault, [&](const Fault &fault, const AsyncTokenPtr &) {
        outcome.fault = fault;
        done = true;
    });
    // The 10 s are a ceiling for every row that uses this wait. The longest paced answer that must
    // succeed, 600 KB at 200 KB a second, needs about 3 s.
    if (!QTest::qWaitFor([&] { return done; }, 10000))
        qWarning("no notification from the service");
    // Both lambdas write to locals of this function, so they have to be detached before it
    // returns; a later notification would otherwise write into a dead stack frame.
    QObject::disconnect(r);
    QObject::disconnect(f);
    return outcome;
}
} // namespace

// QTest runs the private slots in the order they are declared, and a slot with _data in its name
// fills the table for the slot named without it. The class has no fields, so what carries over
// from test to test is static state and the store's file.
class TestTarvelo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { _Super_Tarvelo::setDataServiceBaseUrl(QString::fromLatin1(Base)); }
    void cleanupTestCase() { _Super_Tarvelo::setDataServiceBaseUrl(QString()); }

    // Each of the nine operations called as a caller calls it, against a local server: the
    // method, path and parameters it received, the body's declared encoding, and (for the one
    // operation that points away from the data service) the address the call was made to.
    void eachOperationSends_data()
    {
        // Picks the entry in the test's call table; the arguments column is then passed by
        // position.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("address"); // scheme, host and path the call is made to; "" the data service's
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QStringList>("parameters"); // "name=value", decoded, in the order sent

        // The session value mixes & and =, which divide a form, with a blank, a plus and a letter
        // outside ASCII. An encoder that misses one of them changes the decoded pairs compared
        // later.
        const QStringList idSession{QStringLiteral("7"), QStringLiteral("s&e=ss ion+é")};
        const QStringList idSessionSent{QStringLiteral("id=7"), QStringLiteral("sessionId=s&e=ss ion+é")};
        const QStringList four{QStringLiteral("7"), QStringLiteral("s"), QStringLiteral("Coto"), QStringLiteral("a&b")};
        const QStringList fourSent{QStringLiteral("id=7"), QStringLiteral("sessionId=s"), QStringLiteral("site=Coto"),
                                   QStringLiteral("comment=a&b")};
        QTest::newRow("getSites: GET /sites, id and session in the query")
            << "getSites" << idSession << "" << QByteArray("GET") << QByteArray("/sites") << idSessionSent;
        // Path and parameters equal those of getSites, so the server alone cannot tell the two
        // operations apart.
        QTest::newRow("getUser: GET /sites like getSites") << "getUser" << idSession << "" << QByteArray("GET")
                                                            << QByteArray("/sites") << idSessionSent;
        // The one row that fills the address column. The service must issue this address, while
        // LocalNetwork carries the request to the local server, which sees only the path.
        QTest::newRow("login: POST to the social network's OAuth dialog, not the data service")
            << "login" << QStringList{QStringLiteral("184298"), QStringLiteral("https://x.example/done?a=1&b=2")}
            << "https://www.facebook.com/dialog/oauth" << QByteArray("POST") << QByteArray("/dialog/oauth")
            << QStringList{QStringLiteral("client_id=184298"), QStringLiteral("redirect_uri=https://x.example/done?a=1&b=2")};
        QTest::newRow("setSightings: POST /comments.php, parameters in the body")
            << "setSightings" << idSession << "" << QByteArray("POST") << QByteArray("/comments.php") << idSessionSent;
        QTest::newRow("getSighting: GET /sites, four parameters in order")
            << "getSighting" << four << "" << QByteArray("GET") << QByteArray("/sites") << fourSent;
        QTest::newRow("setSighting: POST /sites, four parameters in order")
            << "setSighting" << four << "" << QByteArray("POST") << QByteArray("/sites") << fourSent;
        // The empty parameter list is a check of its own: values already used up in the path must
        // not be sent again in the query.
        QTest::newRow("setSight: GET, all three values in the path, no separator before the last")
            << "setSight" << QStringList{QStringLiteral("a"), QStringLiteral("7"), QStringLiteral("x")} << ""
            << QByteArray("GET") << QByteArray("/a/7x") << QStringList();
        // Left unencoded, the & in the value would end mirt early and add a second parameter, r=t.
        QTest::newRow("saveIT: POST /sites with mirt alone")
            << "saveIT" << QStringList{QStringLiteral("m i&r=t")} << "" << QByteArray("POST") << QByteArray("/sites")
            << QStringList{QStringLiteral("mirt=m i&r=t")};
        QTest::newRow("getCountries: GET /countries, id and session in the query")
            << "getCountries" << idSession << "" << QByteArray("GET") << QByteArray("/countries") << idSessionSent;
    }
    // Looks at a call from two sides, because LocalNetwork changes the host in between: the
    // address comes from what the service issued, and the method, path and parameters from what
    // the server received.
    void eachOperationSends()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, arguments);
        QFETCH(QString, address);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(QStringList, parameters);

        // Starts from an empty store. It is opened only to learn its file name, hence the second
        // close. A tree left by another test would make getCountries send its tag, and with it a
        // since parameter that the row does not expect.
        platform::LocalSharedStore::closeAll();
        QFile::remove(platform::LocalSharedStore::open(QStringLiteral("Tarvelo2")).filePath());
        platform::LocalSharedStore::closeAll();
        HttpFixture server;
        // What the service makes of these answers does not matter here: they only bring the call
        // to an end, and the outcome is dropped.
        server.respond([](const HttpFixture::Request &request) {
            if (request.path == "/dialog/oauth")
                return HttpFixture::Response{200, QByteArray("<answer/>"), "text/xml"};
            return HttpFixture::Response{200, QByteArray("[]")};
        });
        _Super_Tarvelo::setDataServiceBaseUrl(server.baseUrl());
        // A guard rather than a last line, since a failing QCOMPARE returns from the test at once.
        auto restoreBase = qScopeGuard([] { _Super_Tarvelo::setDataServiceBaseUrl(QString::fromLatin1(Base)); });
        LocalNetwork network(QUrl(server.baseUrl()));
        Tarvelo service(&network);

        // Only getCountries is shown to need the held tree, but the setup is the same for all nine
        // rows.
        service.setHeldTree(std::make_shared<model::proxy::HeldCountries>());
        // value() gives an empty string past the end of the list, so rows with fewer than four
        // arguments need no padding. Binding the temporary to a const reference keeps it alive for
        // the lambdas below.
        const QString &a0 = arguments.value(0);
        const QString &a1 = arguments.value(1);
        const QString &a2 = arguments.value(2);
        const QString &a3 = arguments.value(3);
        // Calls go through the typed methods, so a swapped parameter in one of them shows up. A
        // new row needs an entry here too, because at() throws for an unknown name.
        const std::map<QString, std::function<AsyncTokenPtr()>> calls{
            {QStringLiteral("getSites"), [&] { return service.getSites(a0, a1); }},
            {QStringLiteral("getUser"), [&] { return service.getUser(a0, a1); }},
            {QStringLiteral("login"), [&] { return service.login(a0, a1); }},
            {QStringLiteral("setSightings"), [&] { return service.setSightings(a0, a1); }},
            {QStringLiteral("getSighting"), [&] { return service.getSighting(a0, a1, a2, a3); }},
            {QStringLiteral("setSighting"), [&] { return service.setSighting(a0, a1, a2, a3); }},
            {QStringLiteral("setSight"), [&] { return service.setSight(a0, a1, a2); }},
            {QStringLiteral("saveIT"), [&] { return service.saveIT(a0); }},
            {QStringLiteral("getCountries"), [&] { return service.getCountries(a0, a1); }},
        };
        // Checks that a token came back. The wait after it is there to let the request reach the
        // server.
        QVERIFY(calls.at(name)());
        (void)awaitOutcome(service);

        QCOMPARE(network.issued.size(), 1);
        const QUrl issued = network.issued.first();
        // The query is cut off here and compared further down as decoded pairs, so that the
        // spelling of its escapes does not matter.
        QCOMPARE(issued.adjusted(QUrl::RemoveQuery).toString(),
                 address.isEmpty() ? server.baseUrl() + QString::fromLatin1(path) : address);
        QCOMPARE(server.requests().size(), 1);
        const HttpFixture::Request &request = server.requests().first();
        QCOMPARE(request.method, method);
        QCOMPARE(request.path, path);
        // GET and POST parameters are read the same way here, and their order counts; the branch
        // after this tells where they stood.
        QStringList sent;
        for (const auto &[key, value] : request.form())
            sent << key + QLatin1Char('=') + value;
        QCOMPARE(sent, parameters);
        // Checks the side that must be empty as well, which catches parameters sent both in the
        // query and in the body.
        if (method == "POST") {
            QVERIFY(request.query.isEmpty());
            QCOMPARE(request.headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
        } else {
            QVERIFY(request.body.isEmpty());
        }
    }

    // Pins the order of construction: the nine operations are in the table first, then
    // preInitializeService runs, and only after that does the service count as initialized. A
    // plain Tarvelo must get there without a further call.
    void constructionRunsTheHookBetweenTableAndInitialisation()
    {
        QNetworkAccessManager network;
        RecordingService service(&network);
        QCOMPARE(service.operationsAtHook, 9);
        QVERIFY(!service.initializedAtHook);
        QVERIFY(service.isInitialized());
        Tarvelo plain(&network);
        QVERIFY(plain.isInitialized());
    }

    // Shows which address wins: one set in code covers the one from the configuration file, which
    // comes into view again once the first is null.
    void baseAddressComesFromTheConfiguration()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tarvelo.conf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("DataServiceBaseUrl=https://birds.example/api/\n");
        // Closed before loading, so that the buffered line is on disk when the file is opened
        // again by name.
        file.close();
        services::tarvelo::ConfigurationFile::loadFile(path);

        // A null string lifts the address set in initTestCase, which would otherwise hide the
        // file's.
        _Super_Tarvelo::setDataServiceBaseUrl(QString());
        QCOMPARE(_Super_Tarvelo::DataServiceBaseUrl(), QStringLiteral("https://birds.example/api/"));
        QNetworkAccessManager network;
        Tarvelo service(&network);
        service.setHeldTree(std::make_shared<model::proxy::HeldCountries>());
        // The base ends in a slash and the result has a single slash before countries, so joining
        // the two must not double it.
        QCOMPARE(service.operation(QStringLiteral("getCountries"))->url, QStringLiteral("https://birds.example/api/countries"));
        _Super_Tarvelo::setDataServiceBaseUrl(QString::fromLatin1(Base));
        QCOMPARE(_Super_Tarvelo::DataServiceBaseUrl(), QString::fromLatin1(Base));
    }

    // Follows one fetch from the call to a decoded comment. It also pins an order that callers
    // rely on: when the result signal reaches a listener, the holder bound to the token already
    // has the value.
    void getCountriesRoundTrip()
    {
        HttpFixture server;
        QVERIFY(server.isListening());
        server.respond(HttpFixture::Response{200, readData("countries-small.json")});
        _Super_Tarvelo::setDataServiceBaseUrl(server.baseUrl());
        QNetworkAccessManager network;
        Tarvelo service(&network);
        service.setHeldTree(std::make_shared<model::proxy::HeldCountries>());
        CallResponder getCountriesResult;

        // The callers' order: attach, call, bind; the handler detaches itself first.
        CountryTree seen;
        // Set inside the handler, so it tells whether the holder had its value during the signal
        // and not merely some time after.
        bool heldAtResult = false;
        // The lambda needs its own connection to detach itself, but connect() returns that only
        // after the lambda is made. The shared pointer is captured first and filled afterwards.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(&service, &_Super_Tarvelo::result, this, [&, connection](const QVariant &, const AsyncTokenPtr &) {
            // Qt keeps a slot object alive while it runs, so the captures can still be used after
            // this line.
            disconnect(*connection);
            heldAtResult = getCountriesResult.lastResult().isValid();
            seen = getCountriesResult.lastResult().value<CountryTree>();
        });
        // Binding the holder after the call loses nothing, because the outcome is announced later
        // from the event loop.
        getCountriesResult.setToken(service.getCountries(QStringLiteral("1"), QStringLiteral("a+b&c=d é")));
        QVERIFY(QTest::qWaitFor([&] { return bool(seen); }, 10000));
        QVERIFY(heldAtResult);
        // A connection tests false once it is cut, which proves that the handler did detach.
        QVERIFY(!*connection);

        QCOMPARE(server.requests().size(), 1);
        const HttpFixture::Request &request = server.requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, QByteArray("/countries"));
        const QList<std::pair<QString, QString>> expected{{QStringLiteral("id"), QStringLiteral("1")},
                                                          {QStringLiteral("sessionId"), QStringLiteral("a+b&c=d é")}};
        // The session value has to come back whole: not split at its &, and without its plus read
        // as a blank.
        QCOMPARE(request.form(), expected);

        QCOMPARE(seen->size(), 2u);
        // Reaching the author goes through country, site and comment, so a level lost in decoding
        // fails here.
        const Sites &site = *seen->at(0)->sites()->at(0);
        QCOMPARE(site.comments()->at(0)->author().toString(), QStringLiteral("Ana"));
        _Super_Tarvelo::setDataServiceBaseUrl(QString::fromLatin1(Base));
    }

    void conditionalFetch_data()
    {
        // The first four columns set what the store holds, what the 304 says and what changes in
        // between; the last tells whether the store may supply the answer.
        QTest::addColumn<QByteArray>("storedTag"); // stored with a tree; empty: nothing stored
        QTest::addColumn<bool>("spoilStoredTree"); // the stored tree's bytes cannot be decoded
        QTest::addColumn<QByteArray>("notModifiedTag"); // the ETag of the fixture's 304
        QTest::addColumn<QByteArray>("tagMeanwhile"); // stored while the request is out; empty: none
        QTest::addColumn<bool>("heldTreeIsTheAnswer");

        QTest::newRow("unchanged tree") << QByteArray("\"v1\"") << false << QByteArray("\"v1\"") << QByteArray() << true;
        // The W/ mark is set aside when tags are compared, so W/"v1" still confirms the stored
        // "v1" and one request is enough.
        QTest::newRow("unchanged tree, tag weakened on the way") << QByteArray("\"v1\"") << false << QByteArray("W/\"v1\"")
                                                                 << QByteArray() << true;
        // The 304 confirms "v2" while "v1" is stored, so nothing shows that the stored tree is
        // current, and a request without a condition follows.
        QTest::newRow("304 naming another tag") << QByteArray("\"v1\"") << false << QByteArray("\"v2\"") << QByteArray() << false;
        QTest::newRow("304 without a tag") << QByteArray("\"v1\"") << false << QByteArray() << QByteArray() << false;
        QTest::newRow("stored tree unreadable") << QByteArray("\"v1\"") << true << QByteArray("\"v1\"") << QByteArray() << false;
        // The 304 does match the tag that was sent, but by then the store holds "v9", so the tree
        // it confirmed is no longer there to be given.
        QTest::newRow("another tree stored meanwhile") << QByteArray("\"v1\"") << false << QByteArray("\"v1\"")
                                                       << QByteArray("\"v9\"") << false;
        // Without a stored tag there is no condition to send, so the first request already brings
        // the whole tree and the 304 is never used.
        QTest::newRow("nothing stored") << QByteArray() << false << QByteArray("\"v1\"") << QByteArray() << false;
    }

    // The tree is asked for on condition that it changed; "not modified" gives the stored tree,
    // anything doubtful asks again for the whole tree.
    void conditionalFetch()
    {
        QFETCH(QByteArray, storedTag);
        QFETCH(bool, spoilStoredTree);
        QFETCH(QByteArray, notModifiedTag);
        QFETCH(QByteArray, tagMeanwhile);
        QFETCH(bool, heldTreeIsTheAnswer);
        using model::proxy::CountriesProxy;

        platform::LocalSharedStore::closeAll();
        QFile::remove(platform::LocalSharedStore::open(QStringLiteral("Tarvelo2")).filePath());
        platform::LocalSharedStore::closeAll();
        const QByteArray storedJson = readData("countries-small.json");
        if (!storedTag.isEmpty()) {
            QVERIFY(CountriesProxy::setCountries(JsonFilter::decodeCountries(std::string_view(storedJson)).value, storedTag));
            if (spoilStoredTree) {
                // Overwrites the tree's bytes but leaves its tag alone. The request therefore
                // still goes out with a condition, and only the 304 brings to light that there is
                // no readable tree behind it.
                platform::LocalSharedStore::open(QStringLiteral("Tarvelo2")).set(QStringLiteral("BirdData"), {}, "[{");
                QVERIFY(platform::LocalSharedStore::open(QStringLiteral("Tarvelo2")).flush());
            }
            platform::LocalSharedStore::closeAll(); // as after a restart: the tree comes off the device
        }
        QCOMPARE(CountriesProxy::EntityTag(), storedTag);

        // Differs from the stored tree, so the country's name tells which of the two became the
        // answer.
        const QByteArray fresh = "[{\"country\":\"Fresh\"}]";
        HttpFixture server;
        // Acts as a server that honours conditions: a request with If-None-Match gets the row's
        // 304, one without gets the fresh tree and a tag of its own.
        server.respond([&](const HttpFixture::Request &request) {
            if (!request.headers.contains("if-none-match"))
                return HttpFixture::Response{200, fresh, "application/json", true, HttpFixture::Ending::Whole,
                                             {{"ETag", "\"fresh\""}}};
            // Runs while the server handles the request, so the store changes after the condition
            // was sent and before its answer is back.
            if (!tagMeanwhile.isEmpty())
                CountriesProxy::setCountries(JsonFilter::decodeCountries(std::string_view(storedJson)).value, tagMeanwhile);
            HttpFixture::Response notModified{304, {}, "application/json", true, HttpFixture::Ending::Whole, {}};
            if (!notModifiedTag.isEmpty())
                notModified.headers.append({"ETag", notModifiedTag});
            return notModified;
        });
        _Super_Tarvelo::setDataServiceBaseUrl(server.baseUrl());
        QNetworkAccessManager network;
        Tarvelo service(&network);
        service.setHeldTree(std::make_shared<model::proxy::HeldCountries>());
        CallResponder getCountriesResult;
        getCountriesResult.setToken(service.getCountries(QStringLiteral("1"), QStringLiteral("s")));
        const Outcome outcome = awaitOutcome(service);
        _Super_Tarvelo::setDataServiceBaseUrl(QString::fromLatin1(Base));

        QVERIFY(outcome.isResult);
        // Covers the row with nothing stored too: a header that was not sent reads as an empty
        // value, equal to the empty tag.
        QCOMPARE(server.requests().first().headers.value("if-none-match"), storedTag);
        const CountryTree answer = getCountriesResult.lastResult().value<CountryTree>();
        QVERIFY(answer);
        if (heldTreeIsTheAnswer) {
            QCOMPARE(server.requests().size(), 1);
            QCOMPARE(answer.get(), CountriesProxy::StoredCountries().get()); // the very tree held
            QCOMPARE(getCountriesResult.token()->entityTag(), storedTag);
        } else {
            // Asked again without a condition, and the whole answer is the result.
            QCOMPARE(server.requests().size(), storedTag.isEmpty() ? 1 : 2);
            QVERIFY(!server.requests().last().headers.contains("if-none-match"));
            QCOMPARE(answer->at(0)->country().toString(), QStringLiteral("Fresh"));
            QCOMPARE(getCountriesResult.token()->entityTag(), QByteArray("\"fresh\""));
        }
        platform::LocalSharedStore::closeAll();
    }

    void entityTagIsKeptOnlyWhenSane_data()
    {
        QTest::addColumn<QByteArrayList>("etagLines"); // the answer's ETag header lines
        QTest::addColumn<bool>("kept");
        // Bytes from 0x80 up are allowed between the quotes, as are marks such as ! and #.
        QTest::newRow("strong tag") << QByteArrayList{"\"v1-\x80\xff!#~\""} << true;
        QTest::newRow("weak tag") << QByteArrayList{"W/\"v1\""} << true;
        QTest::newRow("empty opaque text") << QByteArrayList{"\"\""} << true;
        // The bound counts the quotes: 254 letters and two quotes make 256 bytes and pass, while
        // the next row's 255 letters make 257 and fail.
        QTest::newRow("256 bytes") << QByteArrayList{'"' + QByteArray(254, 'x') + '"'} << true;
        QTest::newRow("257 bytes") << QByteArrayList{'"' + QByteArray(255, 'x') + '"'} << false;
        QTest::newRow("60 KB") << QByteArrayList{'"' + QByteArray(60 * 1024, 'x') + '"'} << false;
        QTest::newRow("unquoted") << QByteArrayList{"v1"} << false;
        QTest::newRow("opening quote only") << QByteArrayList{"\"v1"} << false;
        QTest::newRow("quote inside") << QByteArrayList{"\"v\"1\""} << false;
        QTest::newRow("blank inside") << QByteArrayList{"\"v 1\""} << false;
        QTest::newRow("weak mark in lower case") << QByteArrayList{"w/\"v1\""} << false;
        // The literal is split because a hex escape takes in every hex digit after it: \x01
        // followed directly by 1 would be read as one longer escape.
        QTest::newRow("control byte") << QByteArrayList{"\"v\x01" "1\""} << false;
        QTest::newRow("DEL byte") << QByteArrayList{"\"v\x7f" "1\""} << false;
        QTest::newRow("carriage return") << QByteArrayList{"\"v\r1\""} << false;
        QTest::newRow("CR LF folding the line") << QByteArrayList{"\"v\r\n 1\""} << false;
        // The two lines arrive as one value with quotes, a comma and a blank in its middle. It is
        // refused as a whole; the first tag is not picked out of it.
        QTest::newRow("two tags, joined by the client") << QByteArrayList{"\"v1\"", "\"v2\""} << false;
    }

    // A tag of the wrong shape or size is neither kept from an answer nor, when an earlier
    // version stored it, sent back: the request goes out without a condition.
    void entityTagIsKeptOnlyWhenSane()
    {
        QFETCH(QByteArrayList, etagLines);
        QFETCH(bool, kept);
        using model::proxy::CountriesProxy;
        platform::LocalSharedStore::closeAll();
        QFile::remove(platform::LocalSharedStore::open(QStringLiteral("Tarvelo2")).filePath());
        platform::LocalSharedStore::closeAll();

        HttpFixture server;
        HttpFixture::Response answer{200, readData("countries-small.json")};
        // Each entry becomes a header line of its own, so the last row really sends two ETag
        // headers.
        for (const QByteArray &line : etagLines)
            answer.headers.append({"ETag", line});
        server.respond(answer);
        _Super_Tarvelo::setDataServiceBaseUrl(server.baseUrl());
        const auto restore = qScopeGuard([] {
            _Super_Tarvelo::setDataServiceBaseUrl(QString::fromLatin1(Base));
            platform::LocalSharedStore::closeAll();
        });
        QNetworkAccessManager network;
        Tarvelo service(&network);
        service.setHeldTree(std::make_shared<model::proxy::HeldCountries>());
        CallResponder holder;
        holder.setToken(service.getCountries(QStringLiteral("1"), QStringLiteral("s")));
        QVERIFY(awaitOutcome(service).isResult);
        // The token shows the tag only if it was kept and is empty otherwise. Rows marked kept
        // have a single line, so the first one is the whole header.
        QCOMPARE(holder.token()->entityTag(), kept ? etagLines.first() : QByteArray());

        // The header as stored by a version that kept any tag (the client joins repeated
        // lines): sent back only when sane.
        const QByteArray received = etagLines.join(", ");
        // Writes the tag into the store directly, past the check made on answers, to show that it
        // is checked again when a request is built.
        QVERIFY(CountriesProxy::setCountries(holder.lastResult().value<CountryTree>(), received));
        holder.setToken(service.getCountries(QStringLiteral("1"), QStringLiteral("s")));
        QVERIFY(awaitOutcome(service).isResult);
        // The server answers the conditional request with 200 as well, so no third request
        // follows.
        QCOMPARE(server.requests().size(), 2);
        const HttpFixture::Request &again = server.requests().last();
        QCOMPARE(again.headers.contains("if-none-match"), kept);
        if (kept)
            QCOMPARE(again.headers.value("if-none-match"), received);
        // The since parameter goes with the condition: a refused tag must take both out of the
        // request.
        QCOMPARE(again.query.contains("since="), kept);
    }

    // The client asks for gzip itself and inflates the answer with the decode.
    void gzipAnswers_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("isResult");
        QTest::addColumn<Fault::Kind>("faultKind");
        // Network is only a filler in rows that end in a result; the test reads faultKind for
        // failures alone.
        QTest::newRow("tree") << GzipBombs::member(readData("countries-small.json")) << true << Fault::Kind::Network;
        // The first 60 bytes are real gzip and the 40 after them are not, so inflating starts well
        // and breaks off inside the data.
        QTest::newRow("damaged") << GzipBombs::member(readData("countries-small.json")).left(60) + QByteArray(40, 'x') << false
                                 << Fault::Kind::Undecodable;
        // Inflates to 100002 bytes against the bound of 8192 set in the test. The compressed body
        // is far below that bound, so only a count of inflated bytes can refuse it.
        QTest::newRow("inflates beyond the size bound") << GzipBombs::member(QByteArray(100000, ' ') + "[]") << false << Fault::Kind::TooLarge;
    }
    void gzipAnswers()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, isResult);
        QFETCH(Fault::Kind, faultKind);
        HttpFixture server;
        server.respond(HttpFixture::Response{200, body, "application/json", true, HttpFixture::Ending::Whole,
                                             {{"Content-Encoding", "gzip"}}});
        _Super_Tarvelo::setDataServiceBaseUrl(server.baseUrl());
        QNetworkAccessManager network;
        Tarvelo service(&network);
        service.setHeldTree(std::make_shared<model::proxy::HeldCountries>());
        // Low enough for the last row to pass it, yet with room for the small tree, which has to
        // arrive whole.
        service.setMaxAnswerBytes(8192);
        service.getCountries(QStringLiteral("1"), QStringLiteral("s"));
        const Outcome outcome = awaitOutcome(service);
        _Super_Tarvelo::setDataServiceBaseUrl(QString::fromLatin1(Base));
        // Once a request sets this header itself, Qt no longer inflates the answer, so the service
        // has to do it.
        QCOMPARE(server.requests().first().headers.value("accept-encoding"), QByteArray("gzip"));
        QCOMPARE(outcome.isResult, isResult);
        if (isResult)
            QCOMPARE(outcome.result.value<CountryTree>()->at(0)->sites()->at(0)->comments()->at(0)->author().toString(),
                     QStringLiteral("Ana"));
        else
            QCOMPARE(outcome.fault.kind, faultKind);
    }

    // A little gzip that inflates to a great deal is refused once past the bounds, before it
    // can fill memory: the tree streams through with flat memory, and an answer held whole
    // gets room only as far as its bounds allow. The stored tree stays as it was.
    void gzipBombs_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("bomb");
        QTest::addColumn<qint64>("maxAnswerBytes"); // 0: the default
        QTest::addColumn<Fault::Kind>("faultKind");
        QTest::addColumn<QString>("message"); // after "operation: "
        QTest::addColumn<qint64>("maxGrowth"); // of the peak resident memory

        const qint64 GiB = qint64(1) << 30;
        const qint64 MiB = qint64(1) << 20;
        // Deflate can shrink a run of one byte a little more than 1000 times, which ordinary text
        // does not come near. The ratio therefore catches the runs below without a bound on the
        // plain size.
        const QString overinflated = QStringLiteral("the answer inflates more than 1000 times its size");
        QTest::newRow("country tree: 1 GiB of spaces")
            << "getCountries" << GzipBombs::repeated({}, ' ', GiB) << qint64(0) << Fault::Kind::TooLarge << overinflated << 32 * MiB;
        QTest::newRow("country tree: 1 GiB of spaces inside the list")
            << "getCountries" << GzipBombs::repeated("[{\"sites\":[", ' ', GiB) << qint64(0) << Fault::Kind::TooLarge << overinflated
            << 32 * MiB;
        // Inside one site the splitter holds the piece so far, as far as its piece bound of
        // 64 MB (and the string's spare room).
        QTest::newRow("country tree: one site of 1 GiB of 'a'")
            << "getCountries" << GzipBombs::repeated("[{\"sites\":[{\"site\":\"", 'a', GiB) << qint64(0)
            << Fault::Kind::TooLarge << overinflated << 160 * MiB;
        // Varied letters compress too poorly to trip the ratio, so the bound on one piece is met
        // instead: 64 * 1024 * 1024 = 67108864. The opening [{"sites":[ is 11 characters long,
        // which puts the site's brace at byte 11, counted from 0.
        QTest::newRow("country tree: one site of 65 MB of letters, within the ratio")
            << "getCountries" << GzipBombs::variedLetters("[{\"sites\":[{\"site\":\"", 65 * MiB) << qint64(0)
            << Fault::Kind::Undecodable << QStringLiteral("a site larger than 67108864 bytes, starting at byte 11") << 160 * MiB;
        // The answer to this call is gathered whole instead of streamed, so it is allowed more
        // growth than the tree rows made of spaces.
        QTest::newRow("other call: 1 GiB of spaces") << "getSites" << GzipBombs::repeated({}, ' ', GiB) << qint64(0)
                                                     << Fault::Kind::TooLarge << overinflated << 96 * MiB;
        // With 16 MB (16777216 bytes) set as the limit, that bound is met before the ratio, so the
        // message names the size and less growth is allowed.
        QTest::newRow("other call: 1 GiB of spaces, above a 16 MB bound")
            << "getSites" << GzipBombs::repeated({}, ' ', GiB) << 16 * MiB << Fault::Kind::TooLarge
            << QStringLiteral("the answer is larger than 16777216 bytes") << 40 * MiB;
    }
    // Puts a known tree in the store, answers a call with a bomb, then checks the fault, its text,
    // the memory used and that both the tree and its tag survived.
    void gzipBombs()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, bomb);
        QFETCH(qint64, maxAnswerBytes);
        QFETCH(Fault::Kind, faultKind);
        QFETCH(QString, message);
        QFETCH(qint64, maxGrowth);
        using model::proxy::CountriesProxy;
        platform::LocalSharedStore::closeAll();
        QFile::remove(platform::LocalSharedStore::open(QStringLiteral("Tarvelo2")).filePath());
        platform::LocalSharedStore::closeAll();
        const QByteArray storedJson = readData("countries-small.json");
        QVERIFY(CountriesProxy::setCountries(JsonFilter::decodeCountries(std::string_view(storedJson)).value, "\"v1\""));
        // Kept as text, so the tree can be compared by content after the store has been closed and
        // read again.
        const QByteArray before = QByteArray::fromStdString(valueObjects::RecordJson::writeTree(CountriesProxy::StoredCountries()));

        HttpFixture server;
        server.respond(HttpFixture::Response{200, bomb, "application/json", true, HttpFixture::Ending::Whole,
                                             {{"Content-Encoding", "gzip"}}});
        _Super_Tarvelo::setDataServiceBaseUrl(server.baseUrl());
        const auto restore = qScopeGuard([] {
            _Super_Tarvelo::setDataServiceBaseUrl(QString::fromLatin1(Base));
            platform::LocalSharedStore::closeAll();
        });
        QNetworkAccessManager network;
        Tarvelo service(&network);
        service.setHeldTree(std::make_shared<model::proxy::HeldCountries>());
        if (maxAnswerBytes > 0)
            service.setMaxAnswerBytes(maxAnswerBytes);
        // Made after the bomb and the server, so their memory is part of the baseline. The server
        // shares this process, so what it needs for sending the body still counts as growth.
        const PeakMemory peak;
        // Sent by name, which lets tree rows and list rows share this test; both operations take
        // an id and a session.
        service.send(operation, {QStringLiteral("1"), QStringLiteral("s")});
        const Outcome outcome = awaitOutcome(service);
        // Read before the checks, so that writing out the stored tree again cannot add to the
        // peak.
        const qint64 growth = peak.growth();

        QVERIFY(!outcome.isResult);
        QCOMPARE(outcome.fault.kind, faultKind);
        QCOMPARE(outcome.fault.message, operation + QStringLiteral(": ") + message);
        // Where the peak could not be measured the growth is -1, and the memory bound goes
        // unchecked.
        if (growth >= 0)
            QVERIFY2(growth <= maxGrowth, qPrintable(QStringLiteral("peak memory grew by %1 MB").arg(growth >> 20)));
        // Closed first, so that the comparison reads the tree from the file and not from memory.
        platform::LocalSharedStore::closeAll();
        QCOMPARE(QByteArray::fromStdString(valueObjects::RecordJson::writeTree(CountriesProxy::StoredCountries())), before);
        QCOMPARE(CountriesProxy::EntityTag(), QByteArray("\"v1\""));
    }

    void answerOutcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("announceLength");
        QTest::addColumn<bool>("isResult");
        QTest::addColumn<Fault::Kind>("faultKind");

        QTest::newRow("empty array is an empty tree") << 200 << QByteArray("[]") << true << true << Fault::Kind::Network;
        // With no length announced, the closing of the connection is the only end the body has,
        // and it must not be taken for a broken transfer.
        QTest::newRow("body ended by closing") << 200 << QByteArray("[{\"country\":\"A\"}]") << false << true << Fault::Kind::Network;
        // The body would decode as an empty tree, so the fault can only come from the status.
        QTest::newRow("HTTP 500") << 500 << QByteArray("[]") << true << false << Fault::Kind::HttpStatus;
        QTest::newRow("HTTP 404") << 404 << QByteArray() << true << false << Fault::Kind::HttpStatus;
        QTest::newRow("malformed answer") << 200 << QByteArray("[{\"country\":") << true << false << Fault::Kind::Undecodable;
        QTest::newRow("top level object") << 200 << QByteArray("{\"error\":\"x\"}") << true << false << Fault::Kind::Undecodable;
        // No bytes at all are not valid JSON, so this is a fault where [] is a result.
        QTest::newRow("empty body") << 200 << QByteArray() << true << false << Fault::Kind::Undecodable;
        // 5002 bytes against the bound of 4096 set in the test; if let through, they would decode
        // as an empty tree. The row after this leaves out the length, so the bytes have to be
        // counted as they come.
        QTest::newRow("above the size bound") << 200 << QByteArray(5000, ' ') + "[]" << true << false << Fault::Kind::TooLarge;
        QTest::newRow("above the size bound, length not announced") << 200 << QByteArray(5000, ' ') + "[]" << false << false
                                                                    << Fault::Kind::TooLarge;
    }
    // Makes two calls on one service and one holder. The first succeeds, so the second shows
    // whether a result replaces the earlier tree and a fault leaves it in place.
    void answerOutcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, announceLength);
        QFETCH(bool, isResult);
        QFETCH(Fault::Kind, faultKind);

        HttpFixture server;
        // Long enough not to turn up in a message by chance. It is part of the request's address,
        // and fault messages must not repeat it.
        const QString secret = QStringLiteral("0123456789abcdef0123456789abcd");
        _Super_Tarvelo::setDataServiceBaseUrl(server.baseUrl());
        QNetworkAccessManager network;
        Tarvelo service(&network);
        service.setHeldTree(std::make_shared<model::proxy::HeldCountries>());
        service.setMaxAnswerBytes(4096);
        CallResponder getCountriesResult;

        // A first, good answer gives the holder a result that a failure must leave alone.
        server.respond(HttpFixture::Response{200, QByteArray("[{\"country\":\"Earlier\"}]")});
        getCountriesResult.setToken(service.getCountries(QStringLiteral("1"), secret));
        QVERIFY(awaitOutcome(service).isResult);
        const CountryTree earlier = getCountriesResult.lastResult().value<CountryTree>();
        QVERIFY(earlier);

        // Replaces the scripted answer only; the holder still has the tree from the first call.
        server.respond(HttpFixture::Response{status, body, "application/json", announceLength});
        getCountriesResult.setToken(service.getCountries(QStringLiteral("1"), secret));
        const Outcome outcome = awaitOutcome(service);
        QCOMPARE(outcome.isResult, isResult);
        if (isResult) {
            const CountryTree tree = outcome.result.value<CountryTree>();
            QVERIFY(tree);
            QCOMPARE(getCountriesResult.lastResult().value<CountryTree>(), tree);
        } else {
            QCOMPARE(outcome.fault.kind, faultKind);
            QCOMPARE(outcome.fault.operation, QStringLiteral("getCountries"));
            QVERIFY(!outcome.fault.message.contains(secret));
            QCOMPARE(getCountriesResult.lastResult().value<CountryTree>(), earlier);
        }
        _Super_Tarvelo::setDataServiceBaseUrl(QString::fromLatin1(Base));
    }

    void refusedConnectionIsAFault()
    {
        // With nobody listening on the port the connection is refused, with no time limit
        // involved. A port of 0 stops the test before it calls anything.
        const quint16 port = HttpFixture::closedPort();
        QVERIFY(port != 0);
        _Super_Tarvelo::setDataServiceBaseUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
        QNetworkAccessManager network;
        Tarvelo service(&network);
        service.setHeldTree(std::make_shared<model::proxy::HeldCountries>());
        const QString secret = QStringLiteral("fedcba9876543210fedcba98765432");
        service.getCountries(QStringLiteral("1"), secret);
        const Outcome outcome = awaitOutcome(service);
        QVERIFY(!outcome.isResult);
        QCOMPARE(outcome.fault.kind, Fault::Kind::Network);
        // Qt's own error texts can quote the request's address, and for a GET the session stands
        // in its query.
        QVERIFY(!outcome.fault.message.contains(secret));
        _Super_Tarvelo::setDataServiceBaseUrl(QString::fromLatin1(Base));
    }

    // A server that takes the request and never answers: the call ends as a network fault
    // once the limit of its kind has passed (the tree's for getCountries, a call's otherwise),
    // so the callers' failure paths run.
    void silentServerIsAFault_data()
    {
        QTest::addColumn<QString>("operation");
        // Decides which of the two limits is made short.
        QTest::addColumn<bool>("isTree");
        QTest::newRow("country tree, tree limit") << "getCountries" << true;
        QTest::newRow("other call, call limit") << "getSites" << false;
    }
    void silentServerIsAFault()
    {
        QFETCH(QString, operation);
        QFETCH(bool, isTree);
        using K = RequestTimeouts::Kind;
        // The other kind's limit stays far off: only the operation's own may end it.
        RequestTimeouts::setLimit(isTree ? K::Tree : K::Call, std::chrono::milliseconds(300));
        // Ten minutes lie far beyond the 10 s of awaitOutcome, so a call timed by the wrong limit
        // shows up as a missing notification.
        RequestTimeouts::setLimit(isTree ? K::Call : K::Tree, std::chrono::minutes(10));
        // The limits are static and would otherwise stay in force for the tests that follow.
        const auto restore = qScopeGuard([] {
            RequestTimeouts::setLimit(K::Tree, {});
            RequestTimeouts::setLimit(K::Call, {});
        });

        HttpFixture server;
        server.respond(HttpFixture::Response{200, {}, "application/json", true, HttpFixture::Ending::Never});
        _Super_Tarvelo::setDataServiceBaseUrl(server.baseUrl());
        QNetworkAccessManager network;
        Tarvelo service(&network);
        service.setHeldTree(std::make_shared<model::proxy::HeldCountries>());
        service.send(operation, {QStringLiteral("1"), QStringLiteral("s")});
        const Outcome outcome = awaitOutcome(service);
        QVERIFY(!outcome.isResult);
        QCOMPARE(outcome.fault.kind, Fault::Kind::Network);
        QCOMPARE(outcome.fault.operation, operation);
        // A call that ran out of time is not sent a second time.
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(outcome.fault.message, operation + QStringLiteral(": no answer in time"));
        _Super_Tarvelo::setDataServiceBaseUrl(QString::fromLatin1(Base));
    }

    // A server that is never silent for long but sends next to nothing: the progress floor
    // ends the call, while an answer that is slow but steady well above it arrives whole.
    void slowAnswers_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("extraHead"); // a header line's value of that length; empty: none
        QTest::addColumn<HttpFixture::Pace>("pace");
        QTest::addColumn<int>("silenceLimitMs");
        QTest::addColumn<QString>("fault"); // after "operation: "; empty: a result

        // JSON allows blanks inside the list, so 600 KB of them make the answer long while it
        // still decodes to one country. At 200 KB a second it takes about 3 s, which spans several
        // of the floor's one-second windows.
        const QByteArray tree = "[" + QByteArray(600 * 1024, ' ') + "{\"country\":\"Slow\"}]";
        const QByteArray sites = "[" + QByteArray(600 * 1024, ' ') + "{\"site\":\"Slow\"}]";
        const QByteArray none;
        // Ten minutes in milliseconds, more than the test waits, so in these rows the silence
        // limit cannot be what ends the call.
        const int never = 10 * 60 * 1000;
        const QString tooSlow = QStringLiteral("the answer arrives too slowly");
        using Pace = HttpFixture::Pace;
        // One byte every 20 ms is 50 bytes a second, far below the floor of 20 KB, yet the
        // connection is never quiet for long.
        QTest::newRow("country tree, a byte every 20 ms") << "getCountries" << tree << none << Pace{1, 20, false} << never << tooSlow;
        QTest::newRow("other call, a byte every 20 ms") << "getSites" << sites << none << Pace{1, 20, false} << never << tooSlow;
        // The true extends the pace to the head. This head does come to its end, after which the
        // floor can judge the body.
        QTest::newRow("country tree, head and all a byte every 20 ms")
            << "getCountries" << tree << none << Pace{1, 20, true} << never << tooSlow;
        // The network client reports nothing before the head is whole, and counts its bytes
        // as silence: the silence limit ends a head that never ends.
        QTest::newRow("country tree, a head of 100 KB a byte every 20 ms")
            << "getCountries" << tree << QByteArray(100 * 1024, 'h') << Pace{1, 20, true} << 1000
            << QStringLiteral("no answer in time");
        // 10 KB every 50 ms make 200 KB a second, ten times the floor.
        QTest::newRow("country tree, 200 KB/s for 3 s") << "getCountries" << tree << none << Pace{10 * 1024, 50, false} << never
                                                        << QString();
        QTest::newRow("other call, 200 KB/s for 3 s") << "getSites" << sites << none << Pace{10 * 1024, 50, false} << never
                                                      << QString();
    }
    void slowAnswers()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, extraHead);
        QFETCH(HttpFixture::Pace, pace);
        QFETCH(int, silenceLimitMs);
        QFETCH(QString, fault);
        // A floor of 20 KB a second, a tenth of the steady rows' pace.
        using K = RequestTimeouts::Kind;
        // A window of one second lets the slow rows be judged well within the 10 s of
        // awaitOutcome.
        RequestTimeouts::setProgressFloor({20 * 1024, std::chrono::seconds(1)});
        // Both kinds get the row's limit, since the row also decides which operation is sent.
        RequestTimeouts::setLimit(K::Tree, std::chrono::milliseconds(silenceLimitMs));
        RequestTimeouts::setLimit(K::Call, std::chrono::milliseconds(silenceLimitMs));
        const auto restore = qScopeGuard([] {
            RequestTimeouts::setProgressFloor({});
            RequestTimeouts::setLimit(K::Tree, {});
            RequestTimeouts::setLimit(K::Call, {});
            _Super_Tarvelo::setDataServiceBaseUrl(QString::fromLatin1(Base));
        });

        HttpFixture server;
        HttpFixture::Response answer{200, body};
        // Padding makes the head itself long: 100 KB at 50 bytes a second would take over half an
        // hour to arrive.
        if (!extraHead.isEmpty())
            answer.headers.append({"X-Padding", extraHead});
        answer.pace = pace;
        server.respond(answer);
        _Super_Tarvelo::setDataServiceBaseUrl(server.baseUrl());
        QNetworkAccessManager network;
        Tarvelo service(&network);
        service.setHeldTree(std::make_shared<model::proxy::HeldCountries>());
        service.send(operation, {QStringLiteral("1"), QStringLiteral("s")});
        const Outcome outcome = awaitOutcome(service);
        QCOMPARE(outcome.isResult, fault.isEmpty());
        if (!fault.isEmpty()) {
            QCOMPARE(outcome.fault.kind, Fault::Kind::Network);
            QCOMPARE(outcome.fault.message, operation + QStringLiteral(": ") + fault);
        }
    }

    void untrustedCertificateIsAFault()
    {
        // Without a TLS backend the connection would fail before a certificate was looked at, and
        // the checks below would prove nothing.
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS backend");
        UntrustedTlsServer server;
        QVERIFY(server.isListening());
        _Super_Tarvelo::setDataServiceBaseUrl(server.baseUrl());
        QNetworkAccessManager network;
        Tarvelo service(&network);
        service.setHeldTree(std::make_shared<model::proxy::HeldCountries>());
        service.getCountries(QStringLiteral("1"), QStringLiteral("s"));
        const Outcome outcome = awaitOutcome(service);
        QVERIFY(!outcome.isResult);
        QCOMPARE(outcome.fault.kind, Fault::Kind::Network);
        QCOMPARE(server.requestsRead(), 0); // the request never went out over the unverified connection
        _Super_Tarvelo::setDataServiceBaseUrl(QString::fromLatin1(Base));
    }

    void unsetBaseAddressIsAFault()
    {
        _Super_Tarvelo::setDataServiceBaseUrl(QStringLiteral(""));
        QNetworkAccessManager network;
        Tarvelo service(&network);
        service.setHeldTree(std::make_shared<model::proxy::HeldCountries>());
        // The spy counts signals without running the event loop, so a count of 0 right after the
        // call shows that nothing was emitted from inside it.
        QSignalSpy faults(&service, &_Super_Tarvelo::fault);
        service.getCountries(QStringLiteral("1"), QStringLiteral("s"));
        QCOMPARE(faults.size(), 0); // announced later, never from inside the call
        QVERIFY(faults.wait(5000));
        QCOMPARE(faults.first().first().value<Fault>().kind, Fault::Kind::BadRequest);
        _Super_Tarvelo::setDataServiceBaseUrl(QString::fromLatin1(Base));
    }

    // The tree is taken in against the tree held: a service that holds none refuses the call
    // before anything goes out, where it would have nothing to write the answer into.
    void countryTreeWithoutAHeldTreeIsAFault()
    {
        HttpFixture server;
        // A good answer stands ready, so only the service's own refusal can make the call fail.
        server.respond(HttpFixture::Response{200, readData("countries-small.json")});
        _Super_Tarvelo::setDataServiceBaseUrl(server.baseUrl());
        QNetworkAccessManager network;
        // No setHeldTree follows: the missing tree is the state under test.
        Tarvelo service(&network);
        QSignalSpy faults(&service, &_Super_Tarvelo::fault);
        service.getCountries(QStringLiteral("1"), QStringLiteral("s"));
        QVERIFY(faults.wait(5000));
        const Fault fault = faults.first().first().value<Fault>();
        QCOMPARE(fault.kind, Fault::Kind::BadRequest);
        QCOMPARE(fault.operation, QStringLiteral("getCountries"));
        QVERIFY(server.requests().isEmpty());
        _Super_Tarvelo::setDataServiceBaseUrl(QString::fromLatin1(Base));
    }

    // Attaches a result handler and a fault handler as a pair, each cutting only its own
    // connection. After the 503 the result handler is still attached, so a caller that tries again
    // on the same service must expect it to fire.
    void startupListenersAreOneShot()
    {
        HttpFixture server;
        server.respond(HttpFixture::Response{503, {}});
        _Super_Tarvelo::setDataServiceBaseUrl(server.baseUrl());
        QNetworkAccessManager network;
        Tarvelo service(&network);
        service.setHeldTree(std::make_shared<model::proxy::HeldCountries>());
        CallResponder getCountriesResult;

        int faultCalls = 0;
        int resultCalls = 0;
        auto onResult = std::make_shared<QMetaObject::Connection>();
        auto onFault = std::make_shared<QMetaObject::Connection>();
        *onResult = connect(&service, &_Super_Tarvelo::result, this, [&, onResult](const QVariant &, const AsyncTokenPtr &) {
            disconnect(*onResult);
            ++resultCalls;
        });
        *onFault = connect(&service, &_Super_Tarvelo::fault, this, [&, onFault](const Fault &, const AsyncTokenPtr &) {
            disconnect(*onFault);
            ++faultCalls;
        });
        getCountriesResult.setToken(service.getCountries(QStringLiteral("1"), QStringLiteral("s")));
        QVERIFY(QTest::qWaitFor([&] { return faultCalls > 0; }, 10000));

        // The failure handler detached only itself; the result listener stays attached.
        QVERIFY(!*onFault);
        QVERIFY(bool(*onResult));
        QCOMPARE(resultCalls, 0);
        // A holder that never had a result stays without one after a fault.
        QVERIFY(!getCountriesResult.lastResult().isValid());
        // A 503 is not tried again by the service itself.
        QCOMPARE(server.requests().size(), 1);
        _Super_Tarvelo::setDataServiceBaseUrl(QString::fromLatin1(Base));
    }

    void destroyingTheServiceWithACallInFlightIsSafe()
    {
        HttpFixture server;
        server.respond(HttpFixture::Response{200, QByteArray("[]")});
        _Super_Tarvelo::setDataServiceBaseUrl(server.baseUrl());
        QNetworkAccessManager network;
        // Declared outside the block, like the network manager, so both outlive the service and
        // can show what happens once it is gone.
        CallResponder holder;
        {
            Tarvelo service(&network);
            service.setHeldTree(std::make_shared<model::proxy::HeldCountries>());
            holder.setToken(service.getCountries(QStringLiteral("1"), QStringLiteral("s")));
        } // gone before the answer: nobody is left to announce it
        // Runs the event loop long enough for a local answer to come in, which is when a handler
        // still tied to the destroyed service would be called.
        QTest::qWait(200);
        QVERIFY(!holder.lastResult().isValid());
        _Super_Tarvelo::setDataServiceBaseUrl(QString::fromLatin1(Base));
    }

    void setSightPath_data()
    {
        QTest::addColumn<QString>("sites");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QByteArray>("path"); // empty: the call is refused

        QTest::newRow("plain values") << "a" << "7" << "x" << QByteArray("/a/7x");
        // A slash within a value goes out as %2F, so the path keeps its two segments and the ..
        // inside the second is plain text.
        QTest::newRow("slash stays in its segment") << "a/b" << "7" << "x/../y" << QByteArray("/a%2Fb/7x%2F..%2Fy");
        // Sent raw, ? would start the query, # would cut off the rest and % would begin an escape.
        QTest::newRow("query and fragment characters") << "a?b#c" << "7 8" << "%" << QByteArray("/a%3Fb%23c/7%208%25");
        // Dots have a special meaning only when they make up the whole segment, so ..a and 7. go
        // out unchanged.
        QTest::newRow("dots inside a name") << "..a" << "7" << "." << QByteArray("/..a/7.");
        // In UTF-8 this letter is the two bytes C3 B1, and each is escaped on its own.
        QTest::newRow("non-ASCII") << QString::fromUtf8("ñ") << "7" << "x" << QByteArray("/%C3%B1/7x");
        // Refused rather than encoded: %2E means the same as a dot, so an escaped .. could still
        // be resolved to another path.
        QTest::newRow("dot-dot segment refused") << ".." << "7" << "x" << QByteArray();
        QTest::newRow("dot segment refused") << "." << "7" << "x" << QByteArray();
        // The id and the comment are each a single dot and run together to .., so the check has to
        // look at the finished segment and not at each value.
        QTest::newRow("dot-dot made of two values refused") << "a" << "." << "." << QByteArray();
    }
    void setSightPath()
    {
        QFETCH(QString, sites);
        QFETCH(QString, id);
        QFETCH(QString, comment);
        QFETCH(QByteArray, path);

        HttpFixture server;
        server.respond(HttpFixture::Response{200, QByteArray("done"), "text/plain"});
        _Super_Tarvelo::setDataServiceBaseUrl(server.baseUrl());
        QNetworkAccessManager network;
        Tarvelo service(&network);
        service.setHeldTree(std::make_shared<model::proxy::HeldCountries>());
        service.setSight(sites, id, comment);
        const Outcome outcome = awaitOutcome(service);
        if (path.isEmpty()) {
            QVERIFY(!outcome.isResult);
            QCOMPARE(outcome.fault.kind, Fault::Kind::BadRequest);
            // The refusal comes before sending, so the server must not have seen a request.
            QCOMPARE(server.requests().size(), 0);
        } else {
            QVERIFY(outcome.isResult);
            QCOMPARE(outcome.result.toString(), QStringLiteral("done")); // no filter: the answer's text
            QCOMPARE(server.requests().size(), 1);
            QCOMPARE(server.requests().first().target, path); // the URL parameters are not repeated in a query
        }
        _Super_Tarvelo::setDataServiceBaseUrl(QString::fromLatin1(Base));
    }

    void postSendsAFormBody()
    {
        HttpFixture server;
        server.respond(HttpFixture::Response{200, QByteArray("{\"saved\":true}")});
        _Super_Tarvelo::setDataServiceBaseUrl(server.baseUrl());
        QNetworkAccessManager network;
        Tarvelo service(&network);
        service.setHeldTree(std::make_shared<model::proxy::HeldCountries>());
        CallResponder holder;
        holder.setToken(service.setSighting(QStringLiteral("1"), QStringLiteral("s"), QStringLiteral("x y"), QStringLiteral("a&b=c+d")));
        const Outcome outcome = awaitOutcome(service);
        QVERIFY(outcome.isResult);
        // The answer is a JSON object instead of a list, and the holder gives it as a map.
        QCOMPARE(holder.lastResult().toMap().value(QStringLiteral("saved")), QVariant(true));

        const HttpFixture::Request &request = server.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/sites"));
        QVERIFY(request.query.isEmpty());
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
        // Compares the raw bytes. The blank goes out as %20 and the plus as %2B, so a server that
        // reads + as a blank still gets a&b=c+d.
        QCOMPARE(request.body, QByteArray("id=1&sessionId=s&site=x%20y&comment=a%26b%3Dc%2Bd"));
        _Super_Tarvelo::setDataServiceBaseUrl(QString::fromLatin1(Base));
    }

    void typedListOperationsDecodeTheirRecords()
    {
        HttpFixture server;
        // The two operations differ in path, so one server can answer both: /comments.php gets a
        // status record, other paths get a site list.
        server.respond([](const HttpFixture::Request &request) {
            if (request.path == "/comments.php")
                return HttpFixture::Response{200, QByteArray("[{\"sessionStatus\":\"VALID\",\"comments\":[\"c\"]}]")};
            return HttpFixture::Response{200, QByteArray("[{\"site\":\"Coto\",\"comments\":[{\"author\":\"Ana\"}]}]")};
        });
        _Super_Tarvelo::setDataServiceBaseUrl(server.baseUrl());
        QNetworkAccessManager network;
        Tarvelo service(&network);
        service.setHeldTree(std::make_shared<model::proxy::HeldCountries>());

        service.getSites(QStringLiteral("1"), QStringLiteral("s"));
        Outcome outcome = awaitOutcome(service);
        QVERIFY(outcome.isResult);
        // QVariant hands out a default value when it holds another type, so this line depends on
        // the filter having built this very list type.
        QCOMPARE(outcome.result.value<SitesListPtr>()->at(0)->site().toString(), QStringLiteral("Coto"));

        service.setSightings(QStringLiteral("1"), QStringLiteral("s"));
        // The second call starts only after the first has ended, because awaitOutcome does not
        // tell calls apart.
        outcome = awaitOutcome(service);
        QVERIFY(outcome.isResult);
        QCOMPARE(outcome.result.value<SetSightingReturnListPtr>()->size(), 1u);
        QCOMPARE(server.requests().last().method, QByteArray("POST"));
        _Super_Tarvelo::setDataServiceBaseUrl(QString::fromLatin1(Base));
    }
};

// The country tree's fetch reads the offline store, which must live in a temporary home.
int main(int argc, char **argv)
{
    // Locals are destroyed in reverse order, so this object outlasts the test, the application and
    // the home.
    SettledThreads settled;
    // In place before the application object and removed after it, so no store path is taken from
    // the user's real home in between.
    TestHome home;
    // No window is needed, but the network classes and the waits in QTest need the event loop that
    // comes with an application object.
    QCoreApplication app(argc, argv);
    TestTarvelo test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_tarvelo.moc"

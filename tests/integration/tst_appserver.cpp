/*
 * Runs the app's service, proxy and remoting classes against a real server process. Reads go
 * through a fetch of the country tree, which is stored together with its entity tag; writes go
 * through single remoting calls, and a new fetch then shows their effect. The tests share one
 * server, one settings file and the stored tree, and Qt Test runs them in the order they are
 * declared. That order matters: the server is started first and stopped in the last test, which
 * also relies on store items received in an earlier one.
 */
#include "core/TestHome.h"
#include "server/ServerProcess.h"

#include "model/GatewayArguments.h"
#include "model/GlobalSettings.h"
#include "model/RemotingAnswer.h"
#include "model/proxy/CountriesProxy.h"
#include "model/proxy/CurrentProxy.h"
#include "model/proxy/HeldCountries.h"
#include "model/proxy/StoreProxy.h"
#include "services/tarvelo/CallResponder.h"
#include "services/tarvelo/Tarvelo.h"
#include "valueObjects/Comments.h"
#include "valueObjects/Countries.h"
#include "valueObjects/Sites.h"

#include "localstore/LocalSharedStore.h"
#include "remoting/RemotingConnection.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace valueObjects;
using model::GlobalSettings;
using model::proxy::CountriesProxy;
using model::proxy::StoreProxy;
using services::tarvelo::CallResponder;
using services::tarvelo::Tarvelo;

namespace {
// What one remoting call ended with.
struct CallOutcome {
    // The three flags start false, and a call that ends in none of these ways within the wait
    // leaves them so. Tests therefore check the flag they expect instead of inferring it from
    // another one.
    bool answered = false;
    bool faulted = false;
    bool callFailed = false;
    // Filled only together with answered; after a fault or a failed call it keeps its default
    // value.
    amf::Value answer;
};
} // namespace

class TestAppServer : public QObject
{
    Q_OBJECT

    ServerProcess m_server;
    // The session the server knows. It is kept apart from the configured one so that a test can
    // switch to an unknown session and back.
    QString m_sessionId;

    // Writes the settings file anew and loads it, so a later call replaces the session in use. It
    // has to return void, because QVERIFY leaves the function with a plain return.
    void configure(const QString &sessionId)
    {
        const QString path = QDir(qEnvironmentVariable("HOME")).filePath(QStringLiteral("tarvelo.conf"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("ApiServer=%1\nDataServiceBaseUrl=%2\nUserID=1\nSessionID=%3\n")
                    .arg(m_server.url("/gateway.php").toString(), m_server.url("").toString(), sessionId)
                    .toUtf8());
        // Closing flushes the text to disk, which has to happen before load() reads the same path.
        f.close();
        GlobalSettings::load({"t", "--config", path});
        services::tarvelo::Tarvelo::setDataServiceBaseUrl(m_server.url("").toString());
    }

    // Fetches the tree the way the shell does and stores it.
    CountryTree synchronise()
    {
        // A new service and responder serve each fetch, so what carries over between fetches is
        // the stored tree and its tag, not state in these objects.
        Tarvelo service;
        // Gives the service access to the tree already held, which the "not modified" case depends
        // on.
        service.setHeldTree(std::make_shared<model::proxy::HeldCountries>());
        CallResponder getCountriesResult;
        // The spy is connected before the request is made, so the result signal cannot slip past
        // it. With no result in 10 seconds the function returns an empty tree and leaves the tag
        // and the fetch count as they were.
        QSignalSpy results(&service, &Tarvelo::result);
        getCountriesResult.setToken(service.getCountries(GlobalSettings::UserID(), GlobalSettings::SessionID()));
        if (!results.wait(10000))
            return {};
        m_lastTag = getCountriesResult.token()->entityTag();
        // Counted only after an answer, so the total can be compared with the 200 and 304 lines in
        // the server's log.
        ++m_fetches;
        CountriesProxy::setCountries(getCountriesResult.lastResult().value<CountryTree>(), m_lastTag);
        // Returns the proxy's tree, not the responder's result, so callers that compare pointers
        // are comparing what is really stored.
        return CountriesProxy::Countries();
    }

    // Tag of the latest answered fetch, kept beside the proxy's own copy so that tests can compare
    // the two.
    QByteArray m_lastTag;
    int m_fetches = 0; // answered fetches of /countries, full or "not modified"

    // How many /countries answers of the given status the server's access log shows.
    int countriesAnswers(int status)
    {
        // With or without the tag of the tree held (asking for the changes since it).
        const QString log = QString::fromUtf8(m_server.errorOutput());
        // For status 304 this matches "GET /countries?id=1&sessionId=REDACTED 304 " and the same
        // request with a since parameter before the status. The pattern expects the session masked
        // in the log, and id=1 ties it to the account made in initTestCase.
        const QRegularExpression line(QStringLiteral("GET /countries\\?id=1&sessionId=REDACTED(&since=\\S*)? %1 ").arg(status));
        return int(log.count(line));
    }

    // Turns an asynchronous remoting call into a blocking one: the callbacks and the status
    // handler set flags in the outcome while the wait keeps the event loop running.
    CallOutcome call(const char *method, const amf::Value &argument)
    {
        CallOutcome outcome;
        auto *connection = new RemotingConnection();
        connect(connection, &RemotingConnection::statusReported, this, [&](const QString &code) {
            outcome.callFailed = code == RemotingConnection::CallFailed;
        });
        // The address comes from the loaded settings, so configure() has to run before the first
        // call.
        connection->connectTo(QUrl(GlobalSettings::Server()));
        connection->call(QString::fromLatin1(method), argument,
                         [&](const amf::Value &v) { outcome.answered = true; outcome.answer = v; },
                         [&](const amf::Value &) { outcome.faulted = true; });
        (void)QTest::qWaitFor([&] { return outcome.answered || outcome.faulted || outcome.callFailed; }, 10000);
        // A timeout is not reported separately; it shows as an outcome with all three flags false.
        return outcome;
    }

private slots:
    void initTestCase()
    {
        // The account id has to match the UserID=1 that configure() writes.
        m_sessionId = m_server.addAccount(QStringLiteral("1"));
        QCOMPARE(m_sessionId.size(), 30);
        QVERIFY(m_server.start());
        configure(m_sessionId);
    }

    void startUpFetchStoresTreeAndStoreItems()
    {
        const CountryTree tree = synchronise();
        QVERIFY(tree);
        QVERIFY(tree->size() >= 6);
        // Indexes are strings counted from 1 while tree positions count from 0: position 0 holds
        // "1" and position 2 holds "3".
        for (std::size_t i = 0; i < tree->size(); ++i)
            QCOMPARE(tree->at(i)->index().toString(), QString::number(i + 1));

        // Checks the starting state first; otherwise the wait below could pass on items that were
        // there before the request.
        QVERIFY(StoreProxy::StoreItems()->empty());
        StoreProxy::GetStoreItems();
        QTRY_VERIFY_WITH_TIMEOUT(!StoreProxy::StoreItems()->empty(), 10000);
        const auto items = StoreProxy::StoreItems();
        // The session status travels on the first item, so the list must be known to be non-empty
        // before front() is read.
        QCOMPARE(items->front().sessionStatus.toString(), QStringLiteral("VALID"));
        QVERIFY(items->front().title.isPresent());
    }

    // The tree is held with its tag: an unchanged tree comes back "not modified", without a
    // body, and the held tree is the answer; a change brings the whole new tree.
    void unchangedTreeIsNotFetchedAgain()
    {
        const CountryTree first = synchronise();
        QVERIFY(first && !first->isEmpty());
        const QByteArray tag = m_lastTag;
        // An HTTP entity tag includes its quotation marks, and they are kept as part of the stored
        // value.
        QVERIFY(tag.startsWith('"'));
        QCOMPARE(CountriesProxy::EntityTag(), tag);
        // The access log line of an answer may come a moment after the answer itself.
        QTRY_COMPARE(countriesAnswers(200) + countriesAnswers(304), m_fetches);
        // Baselines, because earlier tests have already added lines to the same log. The checks
        // below look at the growth, not at absolute counts.
        const int notModifiedBefore = countriesAnswers(304);
        const int fullBefore = countriesAnswers(200);

        const CountryTree again = synchronise();
        // Same pointer, not just equal content: a "not modified" answer must leave the held tree
        // object in place.
        QCOMPARE(again.get(), first.get());
        QCOMPARE(m_lastTag, tag);
        QTRY_COMPARE(countriesAnswers(304), notModifiedBefore + 1);
        // Needs no retry of its own: the wait above has already seen this fetch logged as a 304.
        QCOMPARE(countriesAnswers(200), fullBefore);

        // After a restart the tree and its tag come off the device.
        platform::LocalSharedStore::closeAll();
        const CountryTree afterRestart = synchronise();
        // A different pointer shows that the tree was built again from storage and not taken from
        // memory.
        QVERIFY(afterRestart && afterRestart.get() != first.get());
        QCOMPARE(afterRestart->size(), first->size());
        // Plus 2 counts both fetches since the baseline, the repeated one and the one after the
        // restart.
        QTRY_COMPARE(countriesAnswers(304), notModifiedBefore + 2);
        QCOMPARE(countriesAnswers(200), fullBefore);
    }

    void newSiteArrivesUnderTheCurrentCountry()
    {
        // Position 2 is the third country, whose index is "3"; the checks below use both forms.
        model::proxy::CurrentProxy::setCountryIndex(2);
        const model::SiteInputs inputs{"Salt pans of test", "21 Dec 2026", "flamingos", "Shallow lagoons.",
                                       "Near the coast", "Tester"};
        const CallOutcome outcome = call(model::GatewayArguments::CreateSiteCall,
                                         model::GatewayArguments::createSite(inputs, model::proxy::CurrentProxy::CountryIndex()));
        QVERIFY(outcome.answered);
        QVERIFY(model::RemotingAnswer::isAccepted(outcome.answer));

        // Read before the fetch, since synchronise() replaces the proxy's tag with the new one.
        const QByteArray tagBefore = CountriesProxy::EntityTag();
        const CountryTree tree = synchronise();
        QVERIFY(tree && tree->size() > 2);
        QVERIFY(m_lastTag != tagBefore); // the changed tree came with a new tag
        QCOMPARE(CountriesProxy::EntityTag(), m_lastTag);
        const auto &third = tree->at(2);
        // The comparisons in the loop run only for a matching name, so this flag is what fails the
        // test when the site is absent.
        bool found = false;
        for (const SitesPtr &site : *third->sites())
            if (site->site().toString() == inputs.nameTxt) {
                found = true;
                QCOMPARE(site->country().toString(), QStringLiteral("3"));
                QCOMPARE(site->location().toString(), inputs.locationTxt);
            }
        QVERIFY(found);
    }

    void newCommentArrivesOnItsSite()
    {
        const CountryTree before = synchronise();
        // The comment is addressed by the site's own index, taken from a fresh tree. The check
        // afterwards looks at the same place, first site of the first country.
        const SitesPtr site = before->at(0)->sites()->at(0);
        const CallOutcome outcome = call(model::GatewayArguments::CreateCommentCall,
                                         model::GatewayArguments::createComment({"today", "Two hoopoes at dawn", "Jo"}, site->index()));
        // An answer alone is not success: a refusal also arrives as an answer, so its content is
        // checked.
        QVERIFY(model::RemotingAnswer::isAccepted(outcome.answer));
        const CountryTree after = synchronise();
        bool found = false;
        for (const CommentsPtr &c : *after->at(0)->sites()->at(0)->comments())
            found = found || (c->comment().toString() == QStringLiteral("Two hoopoes at dawn")
                              && c->author().toString() == QStringLiteral("Jo"));
        QVERIFY(found);
    }

    void unknownSessionIsNotAccepted()
    {
        // Only the session changes; the server address and user id stay valid, so a refusal can
        // come only from the session.
        configure(QStringLiteral("ffffffffffffffffffffffffffffff"));
        const CallOutcome outcome = call(model::GatewayArguments::StoreItemsCall, model::GatewayArguments::storeItems());
        // A refused session is a normal answer carrying another status, unlike the stopped server
        // below, where no answer arrives.
        QVERIFY(outcome.answered);
        const auto status = model::RemotingAnswer::sessionStatus(outcome.answer);
        QVERIFY(status.has_value());
        QVERIFY(*status != "VALID");
        // Puts the known session back for what runs after this test.
        configure(m_sessionId);
    }

    void stoppedServerGivesCallFailed()
    {
        // No test that needs the server can be declared after this one, because nothing starts it
        // again.
        QCOMPARE(m_server.stop(), 0);
        const CallOutcome outcome = call(model::GatewayArguments::StoreItemsCall, model::GatewayArguments::storeItems());
        // The settings still hold the old address, so the call goes out and fails at the
        // connection instead of for want of a server.
        QVERIFY(outcome.callFailed);
        QVERIFY(!outcome.answered);
        // The items received earlier stay stored.
        QVERIFY(!StoreProxy::StoreItems()->empty());
    }
};

int main(int argc, char **argv)
{
    // Constructed before the application and the test, and so destroyed after both.
    TestHome home;
    QCoreApplication app(argc, argv);
    TestAppServer test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_appserver.moc"

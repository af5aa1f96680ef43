/*
 * Checks both ends of a gateway call without a network: the AMF argument objects built from form
 * inputs, and the reaction to the answers that come back. initTestCase loads the session and user
 * values that the argument builders put in front of the form's own members, so it has to run
 * before them. Answers are built by hand and given either to RemotingAnswer, which reads them, or
 * to SubmissionState, which turns an outcome into a reaction, a busy flag and an error display.
 */
#include "model/GatewayArguments.h"
#include "model/GlobalSettings.h"
#include "model/RemotingAnswer.h"
#include "model/SubmissionState.h"

#include "amf/AmfTestValues.h"
#include "remoting/RemotingConnection.h"

#include <QTemporaryFile>
#include <QTest>

using namespace model;

using amftest::memberNames;

namespace {
// Builds the shape in which a status is looked for: an array whose first element is an object with
// a sessionStatus. "VALID" gives [{sessionStatus: "VALID"}].
amf::Value answerWithStatus(const char *status)
{
    amf::Value first = amf::Value::object();
    first.set("sessionStatus", amf::Value::string(status));
    return amf::Value::array({first});
}
} // namespace

class TestGatewayCalls : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls a slot of this name once, before the first test.
    void initTestCase()
    {
        QTemporaryFile config;
        config.setAutoRemove(false);
        QVERIFY(config.open());
        config.write("SessionID=0123456789abcdef0123456789abcd\nUserID=7\n");
        // Closing flushes the buffered lines, so load() finds them on disk. With auto-removal off,
        // the file stays there after config goes out of scope.
        config.close();
        GlobalSettings::load({"t", "--config", config.fileName()});
    }

    void storeItemsArgument()
    {
        const amf::Value a = GatewayArguments::storeItems();
        QVERIFY(a.isObject());
        QVERIFY(a.className().empty());
        // The names are compared as an ordered list, so an extra, missing or moved member fails
        // the test.
        QCOMPARE(memberNames(a), (std::vector<std::string>{"sessionId", "userId"}));
        // The 7 comes from the file that initTestCase wrote.
        QCOMPARE(a.find("userId")->asString(), std::string("7"));
    }

    void createSiteArgument_data()
    {
        QTest::addColumn<int>("countryIndex");
        QTest::addColumn<int>("sentCountry");
        // The position in the country list counts from 0 but the number sent counts from 1, so
        // index 2 goes out as 3.
        QTest::newRow("first country") << 0 << 1;
        QTest::newRow("third country") << 2 << 3;
    }
    void createSiteArgument()
    {
        QFETCH(int, countryIndex);
        QFETCH(int, sentCountry);
        const SiteInputs inputs{" Donana ", "12 May", "spoonbills", "marsh", "Huelva", "Ana"};
        const amf::Value a = GatewayArguments::createSite(inputs, countryIndex);
        QCOMPARE(memberNames(a), (std::vector<std::string>{"sessionId", "userId", "site", "date", "observations",
                                                            "description", "location", "country", "author"}));
        // AMF has separate integer and double types, so the type is checked as well as the value.
        QVERIFY(a.find("country")->isInteger());
        QCOMPARE(a.find("country")->asInteger(), std::int64_t(sentCountry));
        QCOMPARE(a.find("site")->asString(), std::string(" Donana ")); // sent unchanged, not trimmed
        QCOMPARE(a.find("observations")->asString(), std::string("spoonbills"));
    }

    void emptyFormSendsEmptyTexts()
    {
        const amf::Value a = GatewayArguments::createSite(SiteInputs{}, 0);
        // An untouched field must go out as a string of length zero, not as null or a missing
        // member. QVERIFY2 prints the name of the field that breaks this.
        for (const char *field : {"site", "date", "observations", "description", "location", "author"}) {
            QVERIFY2(a.find(field)->isString(), field);
            QVERIFY(a.find(field)->asString().empty());
        }
        QVERIFY(a.find("country")->isInteger());
    }

    void createCommentArgument()
    {
        // The site number stays text on its way out: turned into a number, "042" would lose its
        // leading zero and become 42.
        const amf::Value a = GatewayArguments::createComment({"today", "a hoopoe", "Jo"}, valueObjects::Text("042"));
        QCOMPARE(memberNames(a), (std::vector<std::string>{"sessionId", "userId", "site", "date", "comment", "author"}));
        QVERIFY(a.find("site")->isString());
        QCOMPARE(a.find("site")->asString(), std::string("042"));
        QCOMPARE(a.find("comment")->asString(), std::string("a hoopoe"));
    }

    void acceptance_data()
    {
        QTest::addColumn<amf::Value>("answer");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("VALID") << answerWithStatus("VALID") << true;
        QTest::newRow("other letter case") << answerWithStatus("valid") << false;
        QTest::newRow("invalid session") << answerWithStatus("INVALID_SESSION") << false;
        // There is no first element to read a status from, so the answer must be refused before
        // anything is indexed.
        QTest::newRow("array without elements") << amf::Value::array() << false;
        QTest::newRow("not an array") << amf::Value::string("VALID") << false;
        QTest::newRow("first element without status") << amf::Value::array({amf::Value::object()}) << false;
        QTest::newRow("null") << amf::Value::null() << false;
    }
    void acceptance()
    {
        QFETCH(amf::Value, answer);
        QFETCH(bool, accepted);
        QCOMPARE(RemotingAnswer::isAccepted(answer), accepted);
    }

    void storeAnswerKeepsEveryElement()
    {
        amf::Value answer = answerWithStatus("VALID");
        // A reference into the answer itself, so the two sets below change the answer. Its last
        // use comes before the appends, which may move the elements.
        amf::Value &first = answer.dense()[0];
        first.set("title", amf::Value::string("Birds of Spain"));
        first.set("dvd", amf::Value::string("true"));
        amf::Value second = amf::Value::object();
        second.set("title", amf::Value::string("Field guide"));
        answer.append(second);
        // An empty object still counts as an item: three elements give three items, the last with
        // an absent title.
        answer.append(amf::Value::object());
        const auto items = RemotingAnswer::storeItems(answer);
        QCOMPARE(items.size(), std::size_t(3));
        QCOMPARE(items[0].title.toString(), QStringLiteral("Birds of Spain"));
        QCOMPARE(items[0].sessionStatus.toString(), QStringLiteral("VALID"));
        QCOMPARE(items[1].title.toString(), QStringLiteral("Field guide"));
        QVERIFY(items[2].title.isAbsent());
    }

    void submissionOutcomes_data()
    {
        QTest::addColumn<QString>("outcome");
        // The enum travels through the table as an int, which Qt's test data can hold without
        // registering another type.
        QTest::addColumn<int>("reaction");
        QTest::addColumn<bool>("busyAfter");
        QTest::addColumn<bool>("errorShown");
        using R = SubmissionState::Reaction;
        // Acceptance leaves the state busy; in this table it is the null answer and the failed
        // call that end it.
        QTest::newRow("VALID answer") << "valid" << int(R::Accepted) << true << false;
        QTest::newRow("other status") << "invalid" << int(R::Nothing) << true << false;
        QTest::newRow("null answer") << "null" << int(R::Cleared) << false << false;
        // A failure answer by itself changes nothing here; the error display comes with the
        // CallFailed status in the next row.
        QTest::newRow("failure answer") << "fault" << int(R::Nothing) << true << false;
        QTest::newRow("call failed") << "callFailed" << int(R::Failed) << false << true;
        QTest::newRow("other status report") << "otherStatus" << int(R::Nothing) << true << false;
        QTest::newRow("I/O error") << "ioError" << int(R::Nothing) << true << false;
    }
    void submissionOutcomes()
    {
        QFETCH(QString, outcome);
        QFETCH(int, reaction);
        QFETCH(bool, busyAfter);
        QFETCH(bool, errorShown);
        SubmissionState state;
        // Starts the submission, so that busyAfter shows whether the outcome ended it.
        state.begin();
        // The last else below takes any word not matched before it, so a new outcome row needs its
        // own branch, or it would run ioError() instead.
        SubmissionState::Reaction r{};
        if (outcome == "valid") r = state.answer(answerWithStatus("VALID"));
        else if (outcome == "invalid") r = state.answer(answerWithStatus("INVALID_SESSION"));
        else if (outcome == "null") r = state.answer(amf::Value::null());
        else if (outcome == "fault") r = state.failureAnswer(amf::Value::object());
        else if (outcome == "callFailed") r = state.status(RemotingConnection::CallFailed);
        else if (outcome == "otherStatus") r = state.status(QStringLiteral("NetConnection.Connect.Success"));
        else r = state.ioError();
        QCOMPARE(int(r), reaction);
        QCOMPARE(state.busy(), busyAfter);
        QCOMPARE(state.errorShown(), errorShown);
        // The content is dimmed to 0.1 while the error is shown. QCOMPARE compares doubles with a
        // small relative tolerance.
        QCOMPARE(state.contentOpacity(), errorShown ? 0.1 : 1.0);
    }
};

// Supplies a main with a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestGatewayCalls)
#include "tst_gatewaycalls.moc"

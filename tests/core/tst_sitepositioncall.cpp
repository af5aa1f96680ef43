// A new site's position in "sites.createSite": two numbers after the texts when the user took
// one, nothing at all otherwise, and kept with the site while it waits in the outbox.
#include "core/TestHome.h"

#include "flows/Outbox.h"
#include "model/GatewayArguments.h"
#include "model/GlobalSettings.h"

#include "amf/Amf.h"
#include "amf/AmfTestValues.h"
#include "localstore/LocalSharedStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace model;
using namespace flows;

using amftest::memberNames;

namespace {
// The members every call carries, in the order argument() expects them: the names are compared as
// a vector, so a changed order fails as well as a missing name.
const std::vector<std::string> textMembers{"sessionId", "userId", "site", "date", "observations",
                                           "description", "location", "country", "author"};

// Gives each test the same six texts, so that two inputs differ in nothing but the position.
// noPositionIsTheCallOfOld() spells these texts out again and has to change with them.
SiteInputs inputsAt(std::optional<GeoPoint> position)
{
    SiteInputs inputs{"Ebro Delta", "today", "flamingos", "rice fields", "Deltebre", "Ana"};
    inputs.position = position;
    return inputs;
}

// Closes the stores before the outbox reloads, so that what it holds afterwards was read from the
// device and not left over in memory.
void restart()
{
    platform::LocalSharedStore::closeAll();
    Outbox::instance().reload();
}
} // namespace

class TestSitePositionCall : public QObject
{
    Q_OBJECT

private slots:
    // Loads the settings from a file of the test's own. The session and user written here are the
    // ones noPositionIsTheCallOfOld() expects in the call.
    void initTestCase()
    {
        QVERIFY(TestHome::write(QDir::home().filePath(QStringLiteral("position.conf")),
                                "SessionID=0123456789abcdef0123456789abcd\nUserID=7\n"));
        GlobalSettings::load({"t", "--config", QDir::home().filePath(QStringLiteral("position.conf"))});
    }

    void argument_data()
    {
        QTest::addColumn<std::optional<GeoPoint>>("position");
        QTest::newRow("no position") << std::optional<GeoPoint>();
        QTest::newRow("a position west and north") << std::optional<GeoPoint>(GeoPoint{37.1234, -6.4321});
        // Zero in both numbers must not be taken for a missing position.
        QTest::newRow("the equator at the prime meridian is a position too") << std::optional<GeoPoint>(GeoPoint{0, 0});
        QTest::newRow("whole degrees stay numbers, not integers") << std::optional<GeoPoint>(GeoPoint{-90, 180});
    }
    void argument()
    {
        QFETCH(std::optional<GeoPoint>, position);
        // The 2 is a position counted from zero; the call carries it counted from one, as the 3
        // for "country" in noPositionIsTheCallOfOld() shows.
        const amf::Value a = GatewayArguments::createSite(inputsAt(position), 2);
        std::vector<std::string> expected = textMembers;
        if (position) {
            expected.push_back("latitude");
            expected.push_back("longitude");
        }
        QCOMPARE(memberNames(a), expected);
        if (position) {
            // The comparison of names above has already ended the test if a member is missing, so
            // the results of find() can be dereferenced here.
            QVERIFY(a.find("latitude")->isDouble());
            QVERIFY(a.find("longitude")->isDouble());
            QCOMPARE(a.find("latitude")->asDouble(), position->latitude);
            QCOMPARE(a.find("longitude")->asDouble(), position->longitude);
            // Through the codec as it goes on the wire.
            const std::vector<std::uint8_t> bytes = amf::encodeAmf3(a);
            const auto decoded = amf::decodeAmf3(bytes);
            QVERIFY(decoded);
            QCOMPARE(decoded.value(), a);
        }
    }

    // Without a position the call is the one every server already takes, byte for byte.
    void noPositionIsTheCallOfOld()
    {
        // Built by hand, without GatewayArguments, and in the order of textMembers, because the
        // encoded bytes are compared and not just the values.
        amf::Value old = amf::Value::object();
        old.set("sessionId", amf::Value::string("0123456789abcdef0123456789abcd"));
        old.set("userId", amf::Value::string("7"));
        old.set("site", amf::Value::string("Ebro Delta"));
        old.set("date", amf::Value::string("today"));
        old.set("observations", amf::Value::string("flamingos"));
        old.set("description", amf::Value::string("rice fields"));
        old.set("location", amf::Value::string("Deltebre"));
        old.set("country", amf::Value::integer(3));
        old.set("author", amf::Value::string("Ana"));
        QCOMPARE(amf::encodeAmf3(GatewayArguments::createSite(inputsAt(std::nullopt), 2)), amf::encodeAmf3(old));
    }

    void keptInTheOutboxAcrossARestart_data()
    {
        QTest::addColumn<std::optional<GeoPoint>>("position");
        // More decimals than a rounded or shortened number would keep, so any loss on the way
        // through the store shows.
        QTest::newRow("with a position") << std::optional<GeoPoint>(GeoPoint{40.7012345678, 0.7598765432});
        QTest::newRow("without one") << std::optional<GeoPoint>();
    }
    void keptInTheOutboxAcrossARestart()
    {
        QFETCH(std::optional<GeoPoint>, position);
        restart();
        OutboxEntry entry;
        entry.kind = OutboxEntry::Kind::Site;
        entry.site = inputsAt(position);
        entry.countryPosition = 1;
        const QString id = Outbox::instance().add(entry);
        // Without this the entry could come straight from the outbox's memory and the test would
        // say nothing about the device.
        restart();
        const std::optional<OutboxEntry> kept = Outbox::instance().entry(id);
        QVERIFY(kept);
        // Checked in both directions before the position is dereferenced: none may be lost, and
        // none may appear for a site that had none.
        QCOMPARE(kept->site.position.has_value(), position.has_value());
        if (position)
            QCOMPARE(*kept->site.position, *position); // every digit, not the four shown
        // The call is built from the reloaded entry, so the stored position has to reach the
        // argument too.
        const amf::Value sent = kept->argument();
        QCOMPARE(sent.find("latitude") != nullptr, position.has_value());
        // The next row uses the same outbox, so the entry must not stay in it.
        Outbox::instance().remove(id);
    }

    // The same texts at another place are another site: a press after moving does not send the
    // entry kept from before.
    void positionIsPartOfTheContent()
    {
        OutboxEntry here;
        here.site = inputsAt(GeoPoint{40.7, 0.75});
        // A copy, so the position changed below is the sole difference between the two entries.
        OutboxEntry there = here;
        QVERIFY(here.sameContent(there));
        there.site.position = GeoPoint{40.8, 0.75};
        QVERIFY(!here.sameContent(there));
        // A position against none counts as different content, just like two different positions.
        there.site.position.reset();
        QVERIFY(!here.sameContent(there));
    }

    // An entry on the device whose position is no place goes without it rather than not at all.
    void storedPositionThatIsNoPlace_data()
    {
        QTest::addColumn<QJsonValue>("latitude");
        QTest::addColumn<QJsonValue>("longitude");
        QTest::addColumn<bool>("kept");
        QTest::newRow("a place") << QJsonValue(37.0) << QJsonValue(-6.44) << true;
        QTest::newRow("latitude past the pole") << QJsonValue(91.0) << QJsonValue(0.0) << false;
        QTest::newRow("a text, not a number") << QJsonValue("37.0") << QJsonValue(-6.44) << false;
        // The null value stands for a member that is left out of the stored object, not for a
        // stored null.
        QTest::newRow("only a latitude") << QJsonValue(37.0) << QJsonValue() << false;
    }
    void storedPositionThatIsNoPlace()
    {
        QFETCH(QJsonValue, latitude);
        QFETCH(QJsonValue, longitude);
        QFETCH(bool, kept);
        const QString id = QStringLiteral("{6f1c7a52-3a8e-4b7e-9d1e-2f7c1b9e0a41}");
        // Written as JSON by hand, since the entry has to hold positions such as latitude 91.
        QJsonObject o{{"clientId", id}, {"kind", "site"}, {"name", "Doñana"}, {"countryPosition", 0}, {"state", "waiting"}};
        o.insert(QStringLiteral("latitude"), latitude);
        if (!longitude.isNull())
            o.insert(QStringLiteral("longitude"), longitude);
        restart();
        // Taken after the restart, which closes the stores opened before it, and not used again
        // after the next one.
        auto &store = platform::LocalSharedStore::open(GlobalSettings::ApplicationID());
        store.set(QString::fromLatin1(Outbox::EntryName), std::any(),
                  std::optional<std::string>(QJsonDocument(QJsonArray{o}).toJson(QJsonDocument::Compact).toStdString()));
        QVERIFY(store.flush());
        restart();
        const std::optional<OutboxEntry> entry = Outbox::instance().entry(id);
        // The entry must be there in every row; a bad position costs it the position alone, while
        // the name checked next stays.
        QVERIFY(entry);
        QCOMPARE(entry->site.nameTxt, QStringLiteral("Doñana"));
        QCOMPARE(entry->site.position.has_value(), kept);
        Outbox::instance().remove(id);
    }
};

int main(int argc, char **argv)
{
    // Declared first, so the home exists before the application and the test and is destroyed
    // after both.
    TestHome home;
    QCoreApplication app(argc, argv);
    TestSitePositionCall test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_sitepositioncall.moc"

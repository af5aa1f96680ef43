/*
 * Checks how the record classes behave in memory: change notices, the difference between absent
 * and empty, list fields, validity, and access to fields by name. Fields are set through typed
 * setters or through metadata().setValue, which reports a refusal as a message text and an
 * accepted value as an empty one. Both routes reach the same fields, so some tests write by one
 * and read by the other. Listeners append to local lists or counters, and the tests then check how
 * many notices came and what they held.
 */
#include "valueObjects/Comments.h"
#include "valueObjects/Countries.h"
#include "valueObjects/SetSightingReturn.h"
#include "valueObjects/Sites.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace valueObjects;

// The class holds no data, so no test can depend on what another one left behind. QTest finds the
// private slots through the meta-object, which is why a class defined in a .cpp file needs the
// .moc include at the end.
class TestRecords : public QObject
{
    Q_OBJECT

private slots:
    void textFieldsNotifyOnlyRealChanges()
    {
        Sites site;
        QList<PropertyChange> changes;
        site.addPropertyChangeListener([&](const PropertyChange &c) { changes << c; });

        site.setLocation(Text(QStringLiteral("Coto")));
        // Setting an equal text again must stay silent, so the count after two calls is still 1.
        site.setLocation(Text(QStringLiteral("Coto")));
        QCOMPARE(changes.size(), 1);
        // The field was absent before the first call, and an absent text is reported to listeners
        // as a null QVariant.
        QVERIFY(changes[0].oldValue.isNull());
        QCOMPARE(changes[0].newValue.toString(), QStringLiteral("Coto"));

        site.setLocation(Text(QStringLiteral("Huelva")));
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes[1].property, QStringLiteral("location"));
        QCOMPARE(changes[1].oldValue.toString(), QStringLiteral("Coto"));
        QCOMPARE(changes[1].newValue.toString(), QStringLiteral("Huelva"));
    }

    void absentDiffersFromEmpty()
    {
        Sites site;
        QVERIFY(site.location().isAbsent());
        int notified = 0;
        site.addPropertyChangeListener([&](const PropertyChange &) { ++notified; });
        // Going from absent to empty counts as a real change, and so does the way back below. An
        // equality that treated the two alike would drop both notices.
        site.setLocation(Text(QStringLiteral("")));
        QVERIFY(site.location().isPresent());
        QCOMPARE(notified, 1);
        site.setLocation(Text());
        QVERIFY(site.location().isAbsent());
        QCOMPARE(notified, 2);
    }

    void listAssignment_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("absentAfter");

        auto site = std::make_shared<Sites>();
        // The elements must be stored as SitesPtr inside the variant; the record then builds its
        // own ordered list around them.
        QTest::newRow("plain array is wrapped") << QVariant(QVariantList{QVariant::fromValue(SitesPtr(site))}) << QString() << false;
        QTest::newRow("ordered list is held") << QVariant::fromValue(SitesList::create({site})) << QString() << false;
        // A null value is accepted, not refused: the error stays empty and the field becomes
        // absent.
        QTest::newRow("null clears") << QVariant() << QString() << true;
        QTest::newRow("number is refused") << QVariant(5) << QStringLiteral("value of sites must be a collection") << true;
        QTest::newRow("text is refused") << QVariant(QStringLiteral("x")) << QStringLiteral("value of sites must be a collection") << true;
        // Being an array is not enough, as the element type is checked too. The message is the
        // same one a plain number gets.
        QTest::newRow("array of wrong elements is refused") << QVariant(QVariantList{5}) << QStringLiteral("value of sites must be a collection") << true;
    }
    void listAssignment()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, error);
        QFETCH(bool, absentAfter);
        Countries country;
        QCOMPARE(country.metadata().setValue(QStringLiteral("sites"), value), error);
        // An absent list is a null pointer. The refused rows expect it as well, because the new
        // record had no list and a refusal must not create one.
        QCOMPARE(!country.sites(), absentAfter);
        // Only the ordered list row carries this type. The plain array row has no list pointer to
        // compare with, since its list is created during the assignment.
        if (value.metaType() == QMetaType::fromType<SitesListPtr>())
            QCOMPARE(country.sites(), value.value<SitesListPtr>()); // the same list, not a copy
    }

    void listsNotifyContentChanges()
    {
        Countries country;
        // A new record has no list at all, so an empty one is assigned first; without it sites()
        // would be null and there would be nothing to listen to.
        country.setSites(std::vector<SitesPtr>{});
        QList<ListChange> changes;
        // The listener sits on the list and not on the record, so it hears changes to the content
        // that leave the field itself pointing at the same list.
        country.sites()->addChangeListener([&](ListChange c) { changes << c; });
        country.sites()->append(std::make_shared<Sites>());
        country.sites()->removeAt(0);
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes[0].kind, ListChange::Kind::Added);
        QCOMPARE(changes[1].kind, ListChange::Kind::Removed);
    }

    void metadataRefusals_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        // The field exists here but holds a text, and the answer is the same as for an unknown
        // name in the next row.
        QTest::newRow("collection base of a text field") << "collectionBase" << "country" << "country is not a collection property of entity Countries";
        QTest::newRow("collection base of unknown") << "collectionBase" << "x" << "x is not a collection property of entity Countries";
        QTest::newRow("type of unknown") << "propertyType" << "x" << "x is not a property of Countries";
        QTest::newRow("dependants of unknown") << "dependants" << "x" << "x is not a data property of entity Countries";
        QTest::newRow("value of unknown") << "value" << "x" << "x does not exist for entity Countries";
        QTest::newRow("availability of unknown") << "isAvailable" << "x" << "x does not exist for entity Countries";
        // The value passed with this query is a plain 1, yet the message speaks of the name, so an
        // unknown name is refused as such whatever the value is.
        QTest::newRow("assignment of unknown") << "setValue" << "x" << "x is not a modifiable property of entity Countries";
    }
    void metadataRefusals()
    {
        QFETCH(QString, query);
        QFETCH(QString, name);
        QFETCH(QString, message);
        Countries c;
        auto &m = c.metadata();
        QString error;
        // The query text from the row selects the method. The reading methods return a result with
        // an error member, while setValue returns the message directly.
        if (query == "collectionBase") error = m.collectionBase(name).error;
        else if (query == "propertyType") error = m.propertyType(name).error;
        else if (query == "dependants") error = m.dependants(name).error;
        else if (query == "value") error = m.value(name).error;
        else if (query == "isAvailable") error = m.isAvailable(name).error;
        else error = m.setValue(name, QVariant(1));
        QCOMPARE(error, message);
    }

    void metadataDescribesFields()
    {
        Sites s;
        QCOMPARE(s.metadata().entityName(), QStringLiteral("Sites"));
        // The order is part of the check, and it is the same order in which RecordJson writes the
        // fields of a site.
        QCOMPARE(s.metadata().dataProperties(),
                 QStringList({"sessionStatus", "site", "index", "location", "description", "mapURL", "_explicitType", "date", "comments", "country", "observations", "latitude", "longitude"}));
        // The position may be unknown: it is the one pair of fields that is not required.
        QCOMPARE(s.metadata().requiredProperties(),
                 QStringList({"sessionStatus", "site", "index", "location", "description", "mapURL", "_explicitType", "date", "comments", "country", "observations"}));
        QCOMPARE(*s.metadata().propertyType("latitude").value, QStringLiteral("Number"));
        QCOMPARE(*s.metadata().propertyType("longitude").value, QStringLiteral("Number"));
        // A number field is known to the record but is no collection, so asking for its element
        // type gives an error and not an empty answer.
        QCOMPARE(s.metadata().collectionBase("latitude").error, QStringLiteral("latitude is not a collection property of entity Sites"));
        QCOMPARE(*s.metadata().collectionBase("comments").value, QStringLiteral("valueObjects.Comments"));
        // The date has no fixed type and is therefore described as Object, unlike the text fields,
        // which are String.
        QCOMPARE(*s.metadata().propertyType("date").value, QStringLiteral("Object"));
        QCOMPARE(*s.metadata().propertyType("site").value, QStringLiteral("String"));
        Countries c;
        QCOMPARE(c.metadata().collectionProperties(), QStringList({"comments", "sites"}));
        QCOMPARE(*c.metadata().collectionBase("sites").value, QStringLiteral("valueObjects.Sites"));
        // The same field name has different elements by record: texts in Countries and
        // SetSightingReturn, but Comments records in Sites.
        QCOMPARE(*c.metadata().collectionBase("comments").value, QStringLiteral("String"));
        SetSightingReturn r;
        QCOMPARE(*r.metadata().collectionBase("comments").value, QStringLiteral("String"));
    }

    void validityIsLazyAndFollowsChanges()
    {
        Sites s;
        // Ten of the eleven required fields are filled and location is left out, so exactly one
        // failure message is expected. Latitude and longitude stay unset without causing a
        // message.
        s.setSessionStatus(Text("VALID"));
        s.setSite(Text("Donana"));
        s.setIndex(Text("1"));
        s.setDescription(Text("Marsh"));
        s.setMapURL(Text("m.png"));
        s.set_explicitType(Text("valueObjects.Sites"));
        s.setDate(QVariant(QStringLiteral("2020")));
        // An empty list is enough for a required list field, because required means present and
        // not filled.
        s.setComments(std::vector<CommentsPtr>{});
        s.setCountry(Text("1"));
        s.setObservations(Text("many"));
        QVERIFY(!s.isValid());
        QCOMPARE(s.validationFailureMessages(), QStringList{"location is required"});

        QList<QPair<QString, bool>> announced;
        // The listener is added after the first validity check, so it records only what is
        // announced from here on.
        s.metadata().addValidityListener([&](const QString &f, bool v) { announced << qMakePair(f, v); });
        // An empty text satisfies the requirement, as it is present. This is the single step that
        // turns the record valid.
        s.setLocation(Text(""));
        QVERIFY(s.isValid());
        // The empty field name stands for the record as a whole, while the next check looks for
        // the notice about the field. Using contains leaves the order and any further notices
        // open.
        QVERIFY(announced.contains(qMakePair(QString(), true)));
        QVERIFY(announced.contains(qMakePair(QStringLiteral("location"), true)));
    }

    void positionAssignedThroughMetadata_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QVariant>("held"); // null: absent

        QTest::newRow("latitude takes a double") << "latitude" << QVariant(37.0133) << QString() << QVariant(37.0133);
        QTest::newRow("longitude takes a negative double") << "longitude" << QVariant(-6.4375) << QString() << QVariant(-6.4375);
        // The integer 41 is accepted and read back as the double 41.0.
        QTest::newRow("an integer is a number") << "latitude" << QVariant(41) << QString() << QVariant(41.0);
        QTest::newRow("zero is a position, not unknown") << "longitude" << QVariant(0.0) << QString() << QVariant(0.0);
        QTest::newRow("null makes it absent") << "latitude" << QVariant() << QString() << QVariant();
        // The text would convert to 37.5 without trouble, but it is refused because of its type
        // and the field stays absent.
        QTest::newRow("a text is refused") << "latitude" << QVariant(QStringLiteral("37.5"))
                                           << QStringLiteral("value of latitude must be a finite number") << QVariant();
        // QVariant can turn true into the number 1, so a check that only asked whether the value
        // converts to a double would let this through.
        QTest::newRow("a boolean is refused") << "longitude" << QVariant(true)
                                              << QStringLiteral("value of longitude must be a finite number") << QVariant();
        QTest::newRow("NaN is refused") << "latitude" << QVariant(std::nan(""))
                                        << QStringLiteral("value of latitude must be a finite number") << QVariant();
        // HUGE_VAL is positive infinity with IEEE doubles, so it has a number type and must be
        // stopped by the finite check.
        QTest::newRow("infinity is refused") << "longitude" << QVariant(HUGE_VAL)
                                             << QStringLiteral("value of longitude must be a finite number") << QVariant();
    }
    void positionAssignedThroughMetadata()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(QString, error);
        QFETCH(QVariant, held);
        Sites s;
        QCOMPARE(s.metadata().setValue(field, value), error);
        const QVariant now = *s.metadata().value(field).value;
        // For refused rows held is null because the record started out absent and the refusal
        // leaves it that way.
        QCOMPARE(now.isNull(), held.isNull());
        if (!held.isNull())
            QCOMPARE(now.toDouble(), held.toDouble());
        // The typed getter is read as well, to show that the named access and the getter agree on
        // whether a position is known.
        const std::optional<double> typed = field == QLatin1String("latitude") ? s.latitude() : s.longitude();
        QCOMPARE(typed.has_value(), !held.isNull());
    }

    void positionSettersNotifyAndKeepUnknownAbsent()
    {
        Sites s;
        QList<PropertyChange> changes;
        s.addPropertyChangeListener([&](const PropertyChange &c) { changes << c; });
        s.setLatitude(40.5);
        s.setLatitude(40.5);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes[0].property, QStringLiteral("latitude"));
        QVERIFY(changes[0].oldValue.isNull());
        QCOMPARE(changes[0].newValue.toDouble(), 40.5);
        QVERIFY(!s.longitude());

        // A value that is no number is unknown, not a position.
        s.setLatitude(std::numeric_limits<double>::quiet_NaN());
        // The typed setter has no message to return, so NaN does not leave 40.5 in place but
        // clears it. Through metadata the same value is refused.
        QVERIFY(!s.latitude());
        QCOMPARE(changes.size(), 2);
        QVERIFY(changes[1].newValue.isNull());
        // Longitude was never set, so infinity turns absent into absent. Nothing changes, and the
        // notice count stays at 2.
        s.setLongitude(-std::numeric_limits<double>::infinity());
        QVERIFY(!s.longitude());
        QCOMPARE(changes.size(), 2);
    }

    void untypedDateKeepsAnyValue_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("text") << QVariant(QStringLiteral("12 May"));
        QTest::newRow("number") << QVariant(5.5);
        // A map has to come back equal as a whole, including the number inside it.
        QTest::newRow("object") << QVariant(QVariantMap{{"d", 1}});
    }
    void untypedDateKeepsAnyValue()
    {
        QFETCH(QVariant, value);
        Sites s;
        s.setDate(value);
        QCOMPARE(s.date(), value);
        s.setDate(QVariant());
        // setDate and dateJson work on the same field, so clearing it through the variant must
        // show as an absent JSON text.
        QVERIFY(s.dateJson().isAbsent());
    }

    void copiedTextOutlivesItsBuffer()
    {
        Text copy;
        {
            // The inner scope ends the life of both the record and this buffer before the copy is
            // read.
            auto buffer = std::make_shared<std::string>("Lake Naivasha");
            Comments c;
            c.keepTextStorage(buffer);
            // The borrowed text refers to the bytes of the buffer instead of holding its own,
            // which is why the record is given the buffer first.
            c.setComment(Text::borrowed(*buffer));
            // The copy is what must not depend on the buffer. If it still pointed there, the
            // comparison after the scope would read freed memory.
            copy = c.comment();
        }
        QCOMPARE(copy.toString(), QStringLiteral("Lake Naivasha"));
    }
};

// Supplies a main function with a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"

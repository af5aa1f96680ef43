/*
 * Starts a real server process and talks to it as a client would: AMF calls are posted to the
 * gateway, and the JSON tree of countries, sites and comments is fetched again to see what was
 * stored. Most tests share one server and one logged-in session, so what they create piles up in
 * the same tree; they therefore look for their own records by index or unique name, or compare the
 * tree before and after a call. The repeat tests are the exception and run on a server of their
 * own. The helpers in front turn lists of name and value pairs into AMF objects and pull texts out
 * of answers, with placeholders that make a comparison fail readably.
 */
#include "server/ServerProcess.h"

#include "amf/AmfTestValues.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>

namespace {

using Members = std::vector<std::pair<std::string, amf::Value>>;

// Sets the pairs one by one in the order of the vector. An empty list gives an object without
// members, which the refusal rows use as a call that carries no session fields.
amf::Value object(const Members &members)
{
    amf::Value o = amf::Value::object();
    for (const auto &[name, value] : members)
        o.set(name, value);
    return o;
}

amf::Value text(const std::string &s)
{
    return amf::Value::string(s);
}

std::string sessionStatus(const ServerProcess::Call &c)
{
    const amf::Value *first = c.body.at(0);
    const amf::Value *status = first ? first->find("sessionStatus") : nullptr;
    return status && status->isString() ? status->asString() : std::string("<none>");
}

// Takes the object by reference, so a caller that dereferences body.at(0) must know the element
// exists; a preceding comparison of sessionStatus(c) with "VALID" proves that. A missing or
// non-string member gives a placeholder that no test expects.
std::string member(const amf::Value &o, const char *name)
{
    const amf::Value *v = o.find(name);
    return v && v->isString() ? v->asString() : std::string("<not a text>");
}

// Searches the sites of each country in turn and returns the first whose index matches. Indexes
// are compared as text because the JSON carries them as strings. Without a match the result is an
// empty object and countryIndex keeps whatever the caller had in it.
QJsonObject findSite(const QJsonArray &countries, const QString &index, QString *countryIndex = nullptr)
{
    for (const QJsonValue &c : countries) {
        for (const QJsonValue &s : c.toObject()["sites"].toArray()) {
            if (s.toObject()["index"].toString() == index) {
                if (countryIndex)
                    *countryIndex = c.toObject()["index"].toString();
                return s.toObject();
            }
        }
    }
    return {};
}

} // namespace

// Makes the list usable as a test data column, as sitePositions needs. The macro specialises a Qt
// template, so it has to stand outside the anonymous namespace and the class.
Q_DECLARE_METATYPE(Members)

class TestServerGateway : public QObject
{
    Q_OBJECT

private:
    // Shared by all tests except clientIdRepeats, so sites and comments made by one test are still
    // there for the next.
    ServerProcess m_server;
    // Session id of account "1", filled by initTestCase. Data functions read it too, which works
    // because Qt Test runs initTestCase before them.
    std::string m_session;

    // Works on its own copy of the members, so a caller's list can be used again unchanged.
    amf::Value withSession(Members members) const
    {
        // Both inserts go to the front, so the later one wins the first place: the order becomes
        // sessionId, userId, then the caller's members.
        members.insert(members.begin(), { "userId", text("1") });
        members.insert(members.begin(), { "sessionId", text(m_session) });
        return object(members);
    }

    // Hands out the raw bytes rather than parsed JSON, so that tests can demand that a refused
    // call left the tree identical byte for byte. An answer other than 200 becomes an empty array
    // of bytes.
    QByteArray countriesJson()
    {
        const auto reply = m_server.get(m_server.countriesUrl(QStringLiteral("1"), QString::fromStdString(m_session)));
        return reply.status == 200 ? reply.body : QByteArray();
    }

    // Each call is a new request and shows the state at that moment; a test that needs a snapshot
    // keeps the result in a variable. If the request failed, the array is empty.
    QJsonArray countries() { return QJsonDocument::fromJson(countriesJson()).array(); }

private slots:
    void initTestCase()
    {
        // The account call returns the session id that the later calls send along.
        m_session = m_server.addAccount(QStringLiteral("1")).toStdString();
        QVERIFY(!m_session.empty());
        // The second account exists so that the refusal tests can pair a known user with someone
        // else's session. The length of 30 is also that of the made-up wrong id used there.
        QVERIFY(m_server.addAccount(QStringLiteral("2")).size() == 30);
        QVERIFY(m_server.start());
    }

    void cleanupTestCase()
    {
        // The server is stopped first, so the log check also covers what it writes on its way out.
        // The exit code must be 0, which makes a crash or an unclean end fail here.
        QCOMPARE(m_server.stop(), 0);
        // The gateway carries session ids in the body; none may reach the log.
        QVERIFY(!m_server.errorOutput().contains(QByteArray::fromStdString(m_session)));
    }

    void storeItems()
    {
        const auto c = m_server.call("store.getStoreItems", withSession({}));
        QCOMPARE(c.status, 200);
        // The client's response address "/1" comes back with "/onResult" appended for success;
        // faults end in "/onStatus" instead.
        QCOMPARE(c.target, std::string("/1/onResult"));
        QCOMPARE(sessionStatus(c), std::string("VALID"));
        const auto &items = c.body.dense();
        QCOMPARE(items.size(), std::size_t(6));
        for (std::size_t i = 0; i < items.size(); ++i) {
            // The field name is passed as the failure message, since the condition alone would not
            // tell which of the eight is missing.
            for (const char *field : { "title", "description", "link", "image1", "image2", "dvd", "book", "pack" })
                QVERIFY2(items[i].find(field) && items[i].find(field)->isString(), field);
            // The status travels on the first item only. The comparison of two booleans checks
            // both directions: item 0 must have it, items 1 to 5 must not.
            QCOMPARE(items[i].find("sessionStatus") != nullptr, i == 0);
            QVERIFY(member(items[i], "link").starts_with("https://example.org/"));
        }
        // Links are absolute addresses, while the image in the next check is a path relative to
        // the app.
        QCOMPARE(member(items[1], "pack"), std::string("https://example.org/store/seabird-cliffs-of-britain/pack"));
        QCOMPARE(member(items[0], "image1"), std::string("../assets/storeImages/wings-over-the-marismas.jpg"));
    }

    // The same country can arrive as an AMF integer or as a double, depending on how the client's
    // number was encoded. A double counts when it is whole: 3.0 means country 3, while 2.5 is
    // refused in the refusals test.
    void createSiteShowsUnderItsCountry_data()
    {
        QTest::addColumn<amf::Value>("country");
        QTest::addColumn<QString>("countryIndex");
        QTest::newRow("integer 3") << amf::Value::integer(3) << QStringLiteral("3");
        QTest::newRow("whole double 3.0") << amf::Value::number(3.0) << QStringLiteral("3");
        QTest::newRow("first country") << amf::Value::integer(1) << QStringLiteral("1");
        // Seven is the last of the sample's countries; hostileTextStoredVerbatim counts the same
        // seven.
        QTest::newRow("last country") << amf::Value::integer(7) << QStringLiteral("7");
    }

    void createSiteShowsUnderItsCountry()
    {
        QFETCH(amf::Value, country);
        QFETCH(QString, countryIndex);
        // The row's tag becomes part of the name, so the sites made by the four rows can be told
        // apart in the shared tree.
        const std::string name = "New site " + std::string(QTest::currentDataTag());
        const auto c = m_server.call("sites.createSite",
                                     withSession({ { "site", text(name) }, { "date", text("1 June 2026") },
                                                   { "observations", text("Two Ospreys fishing") },
                                                   { "description", text("A gravel pit") },
                                                   { "location", text("East of the village") },
                                                   { "country", country }, { "author", text("Ana") } }));
        QCOMPARE(sessionStatus(c), std::string("VALID"));
        const QString index = QString::fromStdString(member(*c.body.at(0), "index"));
        // A missing index would arrive here as the placeholder text, which converts to 0 and fails
        // the check.
        QVERIFY(index.toLongLong() > 0);

        const QJsonArray tree = countries();
        // Under the country at position countryIndex - 1, as the app looks it up.
        const QJsonObject parent = tree[countryIndex.toInt() - 1].toObject();
        // For the row "last country" this reads element 6 of the tree, whose index must be "7".
        QCOMPARE(parent["index"].toString(), countryIndex);
        QString foundIn;
        // The search runs over the whole tree, so foundIn tells where the site really landed
        // instead of assuming the expected country.
        const QJsonObject site = findSite(tree, index, &foundIn);
        QCOMPARE(foundIn, countryIndex);
        QCOMPARE(site["site"].toString(), QString::fromStdString(name));
        // The country comes back as plain text whatever number type was sent: 3.0 must read "3",
        // not "3.0".
        QCOMPARE(site["country"].toString(), countryIndex);
        QCOMPARE(site["observations"].toString(), QStringLiteral("Two Ospreys fishing"));
        QCOMPARE(site["location"].toString(), QStringLiteral("East of the village"));
        // The observations and author of the form become the site's first sighting.
        const QJsonArray comments = site["comments"].toArray();
        QCOMPARE(comments.size(), 1);
        // The author and date of this first comment are checked against the form as well, since
        // the call had no separate comment fields.
        QCOMPARE(comments[0].toObject()["author"].toString(), QStringLiteral("Ana"));
        QCOMPARE(comments[0].toObject()["comment"].toString(), QStringLiteral("Two Ospreys fishing"));
        QCOMPARE(comments[0].toObject()["date"].toString(), QStringLiteral("1 June 2026"));
    }

    void createSiteWithEmptyForm()
    {
        // The app sends every field, empty when nothing was typed; empty stays empty, not null.
        const auto c = m_server.call("sites.createSite",
                                     withSession({ { "site", text("") }, { "date", text("") }, { "observations", text("") },
                                                   { "description", text("") }, { "location", text("") },
                                                   { "country", amf::Value::integer(2) }, { "author", text("") } }));
        QCOMPARE(sessionStatus(c), std::string("VALID"));
        const QJsonObject site = findSite(countries(), QString::fromStdString(member(*c.body.at(0), "index")));
        // The type has to be checked by itself, because toString() gives an empty string for null
        // too and the comparison below would pass for both.
        QVERIFY(site["location"].isString());
        QCOMPARE(site["location"].toString(), QString());
        QVERIFY(site["comments"].toArray().isEmpty()); // no observations, no first comment
    }

    void createCommentLandsOnItsSite()
    {
        const QJsonArray before = countries();
        // Relies on the sample data: the fifth country must hold at least two sites. An existing
        // site is used so that the new comment joins whatever comments it already has.
        const QJsonObject target = before[4].toObject()["sites"].toArray()[1].toObject();
        const QString siteIndex = target["index"].toString();
        const auto c = m_server.call("siteComments.createUpdatedComment",
                                     withSession({ { "site", text(siteIndex.toStdString()) }, { "date", text("3 July 2026") },
                                                   { "comment", text("Hartlaub's Turaco calling") },
                                                   { "author", text("Joseph") } }));
        QCOMPARE(sessionStatus(c), std::string("VALID"));
        const QString commentIndex = QString::fromStdString(member(*c.body.at(0), "index"));

        const QJsonArray after = countries();
        const QJsonObject site = findSite(after, siteIndex);
        const QJsonArray comments = site["comments"].toArray();
        // The expected size is taken from the snapshot made before the call, so the test does not
        // depend on how many comments the sample gives this site.
        QCOMPARE(comments.size(), target["comments"].toArray().size() + 1);
        const QJsonObject newest = comments[0].toObject(); // newest first
        QCOMPARE(newest["index"].toString(), commentIndex);
        // The comment names its site by index, as text, like the index used to find it.
        QCOMPARE(newest["site"].toString(), siteIndex);
        QCOMPARE(newest["comment"].toString(), QStringLiteral("Hartlaub's Turaco calling"));
        QCOMPARE(newest["author"].toString(), QStringLiteral("Joseph"));
        QCOMPARE(newest["date"].toString(), QStringLiteral("3 July 2026"));
        // Counts over the whole tree, so a comment that was also attached to another site, or
        // stored twice, is noticed. The apostrophe is not escaped in JSON, which lets the plain
        // text be searched for.
        QCOMPARE(QJsonDocument(after).toJson().count("Hartlaub's Turaco calling"), 1);
    }

    // Each value goes into every text field of a site and a comment and must come back unchanged.
    // The rows cover characters that have a meaning in SQL, JSON, markup or format strings.
    void hostileTextStoredVerbatim_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("SQL statement") << QByteArray("'; DROP TABLE sites; --");
        QTest::newRow("SQL in parentheses") << QByteArray("Robert'); DELETE FROM comments WHERE ('1'='1");
        QTest::newRow("quotes") << QByteArray("double \"quotes\" and 'single' and `back`");
        QTest::newRow("backslashes") << QByteArray("back\\slash \\\\ \\n \\u0041 \\");
        // The last part is the letter e followed by a combining accent, two code points. It must
        // not come back composed into a single é.
        QTest::newRow("unicode") << QByteArray("Doñana, Białowieża, 東京, עברית, 🦜, e\xcc\x81");
        QTest::newRow("control characters") << QByteArray("tab\tline\nreturn\r\nbell\x07");
        // The length is given because the constructor would otherwise stop at the NUL: 6 bytes,
        // the NUL and 5 more make 12.
        QTest::newRow("NUL inside") << QByteArray("before\0after", 12);
        QTest::newRow("JSON and markup") << QByteArray("{\"index\":\"1\"}] </script><b>");
        QTest::newRow("format directives") << QByteArray("%s %d %n %%");
        QTest::newRow("empty") << QByteArray("");
    }

    void hostileTextStoredVerbatim()
    {
        QFETCH(QByteArray, value);
        // Converting from QByteArray keeps the full length, including an embedded NUL.
        const std::string v = value.toStdString();
        // The observations get an extra "!" for two reasons. An empty value would otherwise create
        // no first comment, as createSiteWithEmptyForm shows, and the count below would be 1; and
        // it tells the first sighting apart from the comment added next.
        const auto site = m_server.call("sites.createSite",
                                        withSession({ { "site", text(v) }, { "date", text(v) }, { "observations", text(v + "!") },
                                                      { "description", text(v) }, { "location", text(v) },
                                                      { "country", amf::Value::integer(4) }, { "author", text(v) } }));
        QCOMPARE(sessionStatus(site), std::string("VALID"));
        const QString siteIndex = QString::fromStdString(member(*site.body.at(0), "index"));
        const auto comment = m_server.call("siteComments.createUpdatedComment",
                                           withSession({ { "site", text(siteIndex.toStdString()) }, { "date", text(v) },
                                                         { "comment", text(v) }, { "author", text(v) } }));
        QCOMPARE(sessionStatus(comment), std::string("VALID"));

        const QString expected = QString::fromUtf8(value);
        const QJsonObject s = findSite(countries(), siteIndex);
        for (const char *field : { "site", "date", "description", "location" })
            QCOMPARE(s[field].toString(), expected);
        QCOMPARE(s["observations"].toString(), expected + '!');
        const QJsonArray comments = s["comments"].toArray();
        // One comment comes from the observations of the site, the other from the second call.
        QCOMPARE(comments.size(), 2);
        for (const QJsonValue &m : comments) {
            QCOMPARE(m.toObject()["author"].toString(), expected);
            QCOMPARE(m.toObject()["date"].toString(), expected);
        }
        // Newest first: element 0 is the comment added by the second call, element 1 the first
        // sighting with its "!".
        QCOMPARE(comments[0].toObject()["comment"].toString(), expected);
        QCOMPARE(comments[1].toObject()["comment"].toString(), expected + '!');
        QCOMPARE(countries().size(), 7); // the tables are all still there
    }

    // Each row starts from a complete, valid call and spoils one thing, so the expected status can
    // be traced to that one cause. Refusals by the called method carry a sessionStatus; calls that
    // cannot be dispatched at all come back as faults.
    void refusals_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<amf::Value>("argument");
        QTest::addColumn<QByteArray>("status"); // sessionStatus, or "fault:<code>"

        // As long as a real session id, 30 characters, so it is refused for its value and not for
        // its length.
        const std::string wrong = "0123456789abcdef0123456789abcd";
        // Builds the seven valid fields of a site and applies the row's changes to them. A name
        // already in the list has its value replaced in place; a new name is appended. With
        // country 99 the list still has seven entries, with a clientId it has eight.
        const auto site = [](Members extra) {
            Members m { { "site", text("Refused site") }, { "date", text("d") }, { "observations", text("o") },
                        { "description", text("x") }, { "location", text("l") }, { "country", amf::Value::integer(1) },
                        { "author", text("a") } };
            for (auto &e : extra) {
                // Tells the two cases apart after the inner loop. Without it a changed field would
                // also be appended, and the object would be built from two values for one name.
                bool replaced = false;
                for (auto &f : m) {
                    if (f.first == e.first) {
                        f.second = e.second;
                        replaced = true;
                    }
                }
                if (!replaced)
                    m.push_back(e);
            }
            return m;
        };
        // Same scheme for a comment with four valid fields. Site "1" is the default because the
        // rows that do not change it must not run into UNKNOWN_SITE.
        const auto comment = [](Members extra) {
            Members m { { "site", text("1") }, { "date", text("d") }, { "comment", text("Refused comment") }, { "author", text("a") } };
            for (auto &e : extra) {
                bool replaced = false;
                for (auto &f : m) {
                    if (f.first == e.first) {
                        f.second = e.second;
                        replaced = true;
                    }
                }
                if (!replaced)
                    m.push_back(e);
            }
            return m;
        };
        const auto session = [](const std::string &user, const std::string &id) {
            return Members { { "sessionId", text(id) }, { "userId", text(user) } };
        };
        // Takes the first list by value and extends that copy, so "ok" below can serve many rows.
        const auto concat = [](Members a, const Members &b) {
            a.insert(a.end(), b.begin(), b.end());
            return a;
        };

        QTest::newRow("store, wrong session id") << QByteArray("store.getStoreItems") << object(session("1", wrong)) << QByteArray("INVALID_SESSION");
        // Missing session fields get the same status as a wrong id rather than a fault for bad
        // arguments.
        QTest::newRow("store, no session fields") << QByteArray("store.getStoreItems") << object({}) << QByteArray("INVALID_SESSION");
        QTest::newRow("site, wrong session id") << QByteArray("sites.createSite") << object(concat(session("1", wrong), site({}))) << QByteArray("INVALID_SESSION");
        // The session id is genuine and user "2" exists, but they do not belong together; knowing
        // a valid id is not enough without its own user.
        QTest::newRow("site, another user's session") << QByteArray("sites.createSite") << object(concat(session("2", m_session), site({}))) << QByteArray("INVALID_SESSION");
        QTest::newRow("comment, unknown user") << QByteArray("siteComments.createUpdatedComment") << object(concat(session("99", m_session), comment({}))) << QByteArray("INVALID_SESSION");
        // A session id of the wrong type counts as an invalid session, whereas the wrong type in
        // an ordinary field gives INVALID_FIELD further down.
        QTest::newRow("comment, session id as number") << QByteArray("siteComments.createUpdatedComment") << object(concat({ { "sessionId", amf::Value::integer(5) }, { "userId", text("1") } }, comment({}))) << QByteArray("INVALID_SESSION");

        // From here on the session is valid, so the refusal must come from the fields themselves.
        const Members ok = session("1", m_session);
        QTest::newRow("site, country 99") << QByteArray("sites.createSite") << object(concat(ok, site({ { "country", amf::Value::integer(99) } }))) << QByteArray("UNKNOWN_COUNTRY");
        QTest::newRow("site, country 0") << QByteArray("sites.createSite") << object(concat(ok, site({ { "country", amf::Value::integer(0) } }))) << QByteArray("UNKNOWN_COUNTRY");
        // Must not be rounded or cut to country 2, which exists.
        QTest::newRow("site, country 2.5") << QByteArray("sites.createSite") << object(concat(ok, site({ { "country", amf::Value::number(2.5) } }))) << QByteArray("UNKNOWN_COUNTRY");
        QTest::newRow("site, country NaN") << QByteArray("sites.createSite") << object(concat(ok, site({ { "country", amf::Value::number(std::nan("")) } }))) << QByteArray("UNKNOWN_COUNTRY");
        // Country 1 exists, yet its number sent as text is refused: this field has to be numeric.
        // The site of a comment is the opposite case and is sent as text.
        QTest::newRow("site, country as text") << QByteArray("sites.createSite") << object(concat(ok, site({ { "country", text("1") } }))) << QByteArray("UNKNOWN_COUNTRY");
        QTest::newRow("site, no country") << QByteArray("sites.createSite") << object(concat(ok, site({ { "country", amf::Value::null() } }))) << QByteArray("UNKNOWN_COUNTRY");
        QTest::newRow("comment, site 99999") << QByteArray("siteComments.createUpdatedComment") << object(concat(ok, comment({ { "site", text("99999") } }))) << QByteArray("UNKNOWN_SITE");
        QTest::newRow("comment, site not a number") << QByteArray("siteComments.createUpdatedComment") << object(concat(ok, comment({ { "site", text("abc") } }))) << QByteArray("UNKNOWN_SITE");
        // Begins with the number of an existing site, so a conversion that stops at the first
        // character that is not a digit would wrongly accept it.
        QTest::newRow("comment, SQL as site") << QByteArray("siteComments.createUpdatedComment") << object(concat(ok, comment({ { "site", text("1 OR 1=1") } }))) << QByteArray("UNKNOWN_SITE");
        QTest::newRow("comment, negative site") << QByteArray("siteComments.createUpdatedComment") << object(concat(ok, comment({ { "site", text("-1") } }))) << QByteArray("UNKNOWN_SITE");

        // One character more than the 200 that limitsCountCharactersNotBytes shows to be accepted.
        // The next rows do the same for the other fields, each with its own limit.
        QTest::newRow("site, name of 201 characters") << QByteArray("sites.createSite") << object(concat(ok, site({ { "site", text(std::string(201, 'x')) } }))) << QByteArray("FIELD_TOO_LONG");
        QTest::newRow("site, description of 4001 characters") << QByteArray("sites.createSite") << object(concat(ok, site({ { "description", text(std::string(4001, 'x')) } }))) << QByteArray("FIELD_TOO_LONG");
        QTest::newRow("site, author of 101 characters") << QByteArray("sites.createSite") << object(concat(ok, site({ { "author", text(std::string(101, 'x')) } }))) << QByteArray("FIELD_TOO_LONG");
        QTest::newRow("comment, comment of 4001 characters") << QByteArray("siteComments.createUpdatedComment") << object(concat(ok, comment({ { "comment", text(std::string(4001, 'x')) } }))) << QByteArray("FIELD_TOO_LONG");
        QTest::newRow("comment, date of 101 characters") << QByteArray("siteComments.createUpdatedComment") << object(concat(ok, comment({ { "date", text(std::string(101, 'x')) } }))) << QByteArray("FIELD_TOO_LONG");
        // Text fields are not converted from other types; a number or an object is refused instead
        // of being stored in some text form.
        QTest::newRow("site, author is a number") << QByteArray("sites.createSite") << object(concat(ok, site({ { "author", amf::Value::integer(3) } }))) << QByteArray("INVALID_FIELD");
        QTest::newRow("comment, comment is an object") << QByteArray("siteComments.createUpdatedComment") << object(concat(ok, comment({ { "comment", object({}) } }))) << QByteArray("INVALID_FIELD");
        // Chooses the valid fields that fit the method and adds the client id to them. The base
        // lists have no clientId, so it is appended and is the only thing wrong with the call. The
        // row name is put together from the kind of call and the defect.
        const auto badClientId = [&](const char *name, const char *method, amf::Value id) {
            const Members fields = QByteArray(method) == "sites.createSite" ? site({ { "clientId", id } }) : comment({ { "clientId", id } });
            QTest::addRow("%s, client id %s", QByteArray(method) == "sites.createSite" ? "site" : "comment", name)
                << QByteArray(method) << object(concat(ok, fields)) << QByteArray("INVALID_FIELD");
        };
        // The accepted form is 36 characters in groups of 8, 4, 4, 4 and 12 hexadecimal digits.
        // The rows break the length, the alphabet or the places of the dashes one at a time.
        badClientId("without dashes", "sites.createSite", text("0b6f7c8e3a1d4c529e7f2d4a6b8c0e1f"));
        badClientId("a digit short", "sites.createSite", text("0b6f7c8e-3a1d-4c52-9e7f-2d4a6b8c0e1"));
        badClientId("a digit long", "siteComments.createUpdatedComment", text("0b6f7c8e-3a1d-4c52-9e7f-2d4a6b8c0e1f0"));
        badClientId("with a letter past f", "sites.createSite", text("0b6f7c8e-3a1d-4c52-9e7f-2d4a6b8c0e1g"));
        // Still 36 characters with four dashes, so checking only the length and the number of
        // dashes would let it through.
        badClientId("with a dash moved", "siteComments.createUpdatedComment", text("0b6f7c8e3-a1d-4c52-9e7f-2d4a6b8c0e1f"));
        // Braces and the URN prefix are common ways to write the same id, but only the bare form
        // is taken; a lenient parser would accept more.
        badClientId("in braces", "siteComments.createUpdatedComment", text("{0b6f7c8e-3a1d-4c52-9e7f-2d4a6b8c0e1f}"));
        badClientId("as a URN", "sites.createSite", text("urn:uuid:0b6f7c8e-3a1d-4c52-9e7f-2d4a6b8c0e1f"));
        badClientId("with a trailing newline", "sites.createSite", text("0b6f7c8e-3a1d-4c52-9e7f-2d4a6b8c0e1f\n"));
        // The explicit length keeps the text at 36 characters, 28 before the NUL and 7 after it.
        // Without it the string would end at the NUL and the row would only test a short id.
        badClientId("with a NUL inside", "siteComments.createUpdatedComment", text(std::string("0b6f7c8e-3a1d-4c52-9e7f-2d4a\0b8c0e1f", 36)));
        // An empty id is not treated as one that was not sent: leaving the member out is allowed,
        // sending it empty is refused.
        badClientId("empty", "sites.createSite", text(""));
        badClientId("a number", "siteComments.createUpdatedComment", amf::Value::integer(42));
        badClientId("an object", "sites.createSite", object({}));

        // The session is valid in these rows, so the fault comes from the method name or the shape
        // of the argument. Names must match exactly, including upper and lower case.
        QTest::newRow("unknown method") << QByteArray("sites.deleteSite") << object(ok) << QByteArray("fault:UNKNOWN_METHOD");
        QTest::newRow("method with a path") << QByteArray("../store.getStoreItems") << object(ok) << QByteArray("fault:UNKNOWN_METHOD");
        QTest::newRow("method name in other case") << QByteArray("Store.GetStoreItems") << object(ok) << QByteArray("fault:UNKNOWN_METHOD");
        QTest::newRow("argument is not an object") << QByteArray("store.getStoreItems") << text("hello") << QByteArray("fault:BAD_ARGUMENTS");
    }

    void refusals()
    {
        QFETCH(QByteArray, method);
        QFETCH(amf::Value, argument);
        QFETCH(QByteArray, status);
        // Snapshot for the last check, taken per row because earlier rows and tests have already
        // changed the tree.
        const QByteArray before = countriesJson();
        const auto c = m_server.call(method.toStdString(), argument);
        QCOMPARE(c.status, 200); // refusals travel inside the AMF answer
        if (status.startsWith("fault:")) {
            // A fault is a single object with level, code and description, and its target ends in
            // "/onStatus". A refusal with a sessionStatus looks like a normal result.
            QCOMPARE(c.target, std::string("/1/onStatus"));
            QCOMPARE(member(c.body, "level"), std::string("error"));
            // Cuts off the six characters of "fault:", so "fault:UNKNOWN_METHOD" is compared as
            // "UNKNOWN_METHOD".
            QCOMPARE(member(c.body, "code"), status.mid(6).toStdString());
            QVERIFY(!member(c.body, "description").empty());
        } else {
            QCOMPARE(c.target, std::string("/1/onResult"));
            QCOMPARE(sessionStatus(c), status.toStdString());
            // The answer holds nothing but the status element. For the store this also shows that
            // no items are given out without a valid session, where a valid call returns six.
            QCOMPARE(c.body.dense().size(), std::size_t(1));
        }
        QCOMPARE(countriesJson(), before); // nothing written
    }

    // Rows list only the members that differ from a plain valid site. The expected text is what
    // the tree must contain literally, which also pins down how numbers are written.
    void sitePositions_data()
    {
        QTest::addColumn<Members>("position");
        QTest::addColumn<bool>("amf0"); // sent by an AMF0 client: every number an AMF0 number
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("written"); // the members as /countries writes them; empty: none

        // Always makes a double, even for whole values, so these rows differ from the ones with
        // AMF integers.
        const auto number = [](double d) { return amf::Value::number(d); };
        const double nan = std::nan("");
        const double infinity = std::numeric_limits<double>::infinity();
        // The limits themselves are allowed. Whole doubles are written without a decimal point, 90
        // and not 90.0.
        QTest::newRow("upper limits 90 and 180 accepted") << Members { { "latitude", number(90) }, { "longitude", number(180) } }
                                                          << false << QByteArray("VALID") << QByteArray("\"latitude\":90,\"longitude\":180");
        QTest::newRow("lower limits -90 and -180 accepted") << Members { { "latitude", number(-90) }, { "longitude", number(-180) } }
                                                            << false << QByteArray("VALID") << QByteArray("\"latitude\":-90,\"longitude\":-180");
        QTest::newRow("AMF3 integers") << Members { { "latitude", amf::Value::integer(52) }, { "longitude", amf::Value::integer(-1) } }
                                       << false << QByteArray("VALID") << QByteArray("\"latitude\":52,\"longitude\":-1");
        QTest::newRow("AMF0 numbers") << Members { { "latitude", number(37.0039) }, { "longitude", number(-6.4376) } }
                                      << true << QByteArray("VALID") << QByteArray("\"latitude\":37.0039,\"longitude\":-6.4376");
        // The sum of 0.1 and 0.2 is not exactly 0.3 as a double; printing fewer than 17 digits
        // would write 0.3 and lose the difference.
        QTest::newRow("every digit of a double kept") << Members { { "latitude", number(0.1 + 0.2) }, { "longitude", number(1e-7) } }
                                                      << false << QByteArray("VALID")
                                                      << QByteArray("\"latitude\":0.30000000000000004,\"longitude\":1e-07");
        // Two nulls mean no position at all, so the site is accepted and the tree shows neither
        // member.
        QTest::newRow("neither, both null") << Members { { "latitude", amf::Value::null() }, { "longitude", amf::Value::null() } }
                                            << false << QByteArray("VALID") << QByteArray();
        QTest::newRow("latitude just over 90") << Members { { "latitude", number(90.000001) }, { "longitude", number(0) } }
                                               << false << QByteArray("INVALID_POSITION") << QByteArray();
        QTest::newRow("latitude under -90") << Members { { "latitude", number(-90.5) }, { "longitude", number(0) } }
                                            << true << QByteArray("INVALID_POSITION") << QByteArray();
        QTest::newRow("longitude just over 180") << Members { { "latitude", number(0) }, { "longitude", number(180.0001) } }
                                                 << false << QByteArray("INVALID_POSITION") << QByteArray();
        QTest::newRow("longitude under -180 as an integer") << Members { { "latitude", number(0) }, { "longitude", amf::Value::integer(-181) } }
                                                            << false << QByteArray("INVALID_POSITION") << QByteArray();
        // NaN is neither below -90 nor above 90, so a test that only looks for values outside the
        // range would accept it.
        QTest::newRow("latitude NaN") << Members { { "latitude", number(nan) }, { "longitude", number(0) } }
                                      << false << QByteArray("INVALID_POSITION") << QByteArray();
        QTest::newRow("longitude infinite") << Members { { "latitude", number(10) }, { "longitude", number(-infinity) } }
                                            << true << QByteArray("INVALID_POSITION") << QByteArray();
        // Latitude and longitude belong together; one without the other is refused, whether the
        // partner is missing or null.
        QTest::newRow("latitude only") << Members { { "latitude", number(10) } } << false << QByteArray("INVALID_POSITION") << QByteArray();
        QTest::newRow("longitude only, latitude null") << Members { { "latitude", amf::Value::null() }, { "longitude", number(10) } }
                                                       << false << QByteArray("INVALID_POSITION") << QByteArray();
        QTest::newRow("latitude as text") << Members { { "latitude", text("37.0") }, { "longitude", number(-6) } }
                                          << false << QByteArray("INVALID_FIELD") << QByteArray();
        QTest::newRow("longitude a boolean") << Members { { "latitude", number(37) }, { "longitude", amf::Value::boolean(true) } }
                                             << false << QByteArray("INVALID_FIELD") << QByteArray();
        // Two rules are broken here, a wrong type and a missing partner. The type is reported, so
        // types are judged before the position as a whole.
        QTest::newRow("a text without the other") << Members { { "longitude", text("east") } }
                                                  << false << QByteArray("INVALID_FIELD") << QByteArray();
        // Replaces the default site name through the merge in sitePositions. The length refusal
        // must win over the latitude of 100, which fixes the order of the checks.
        QTest::newRow("a bad position behind a long name: the name's refusal first")
            << Members { { "site", text(std::string(201, 'x')) }, { "latitude", number(100) }, { "longitude", number(0) } }
            << false << QByteArray("FIELD_TOO_LONG") << QByteArray();
    }

    void sitePositions()
    {
        QFETCH(Members, position);
        QFETCH(bool, amf0);
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, written);
        // A minimal valid site to which the row's members are added. The tag in the name makes it
        // possible to find the site again in the raw JSON.
        Members fields { { "site", text("Positioned " + std::string(QTest::currentDataTag())) }, { "country", amf::Value::integer(2) } };
        for (const auto &member : position) {
            // A member with a name already present replaces the default, others are appended. Only
            // the row with the long site name takes the first path.
            const auto same = std::find_if(fields.begin(), fields.end(), [&](const auto &f) { return f.first == member.first; });
            if (same != fields.end())
                same->second = member.second;
            else
                fields.push_back(member);
        }
        const QByteArray before = countriesJson();
        ServerProcess::Call c;
        // The packet is built by hand here to set both its version and the format of the body to
        // AMF0. That format has no integer type, so the country 2 also reaches the server as a
        // double.
        if (amf0) {
            amf::Packet packet;
            packet.version = 0;
            packet.messages.push_back({ "sites.createSite", "/1", amf::Value::array({ withSession(fields) }), amf::BodyFormat::Amf0 });
            c = ServerProcess::decodeCall(m_server.post(amftest::toQByteArray(amf::encodePacket(packet))));
        } else {
            c = m_server.call("sites.createSite", withSession(fields));
        }
        QCOMPARE(sessionStatus(c), status.toStdString());
        const QByteArray after = countriesJson();
        // The tree is compared as bytes, so a site stored without its bad position would be
        // noticed too.
        if (status != "VALID") {
            QCOMPARE(after, before); // nothing written
            return;
        }
        const QString index = QString::fromStdString(member(*c.body.at(0), "index"));
        const QJsonObject site = findSite(QJsonDocument::fromJson(after).array(), index);
        QVERIFY(!site.isEmpty());
        // The members must be absent altogether; a null value would still make contains() true.
        if (written.isEmpty()) {
            QVERIFY(!site.contains("latitude"));
            QVERIFY(!site.contains("longitude"));
            return;
        }
        // After the site's date, before its comments: a reader that knows no position skips two numbers.
        const QByteArray marker = "\"site\":\"Positioned " + QByteArray(QTest::currentDataTag()) + "\",\"index\":\"" + index.toLatin1() + '"';
        // Searches the raw bytes because parsed JSON objects no longer show the order in which
        // members were written.
        const qsizetype at = after.indexOf(marker);
        QVERIFY(at > 0);
        const qsizetype members = after.indexOf(written, at);
        // On failure the message shows the 300 bytes from the site's start, enough to see what was
        // written in place of the expected members.
        QVERIFY2(members > at, after.mid(at, 300).constData());
        // The text compared is 13 bytes long, the comma, the quoted name, the colon and the
        // bracket. The position must therefore end exactly where the comments begin.
        QCOMPARE(after.mid(members + written.size(), 13), QByteArray(",\"comments\":["));
        // The search for the members could have run on into a later site. With no "comments"
        // between the marker and the match, the members belong to this site.
        QCOMPARE(after.mid(at, members - at).count("\"comments\""), 0);
    }

    void sitesListedByName()
    {
        // Created out of order into a country of the sample; listed by name with accents and
        // case aside, equal letters by their bytes (capital, small, accented), equal names by
        // number (the held one first).
        const std::vector<std::string> created { "Zwin", "nube", "Ålandsmeer", "Łęgi", "de Biesbosch", "alandsmeer",
                                                 "Lauwersmeer National Park", "Ñandú Pond", "Alandsmeer" };
        // Runs parallel to the list of names: numbers[i] is the index the server gave to
        // created[i].
        std::vector<QString> numbers;
        for (const std::string &name : created) {
            const auto c = m_server.call("sites.createSite", withSession({ { "site", text(name) }, { "country", amf::Value::integer(4) } }));
            QCOMPARE(sessionStatus(c), std::string("VALID"));
            numbers.push_back(QString::fromStdString(member(*c.body.at(0), "index")));
        }
        // Nine names are new and four come from the sample. Plain byte order would put Å, Ł and Ñ
        // behind Zwin; here Łęgi sorts as "legi" after Lauwersmeer, and Ñandú Pond as "nandu"
        // before nube.
        const QStringList expected { "Alandsmeer", "alandsmeer", "Ålandsmeer", "De Biesbosch", "de Biesbosch",
                                     "Lauwersmeer National Park", "Lauwersmeer National Park", "Łęgi", "Ñandú Pond", "nube",
                                     "Oostvaardersplassen", "Texel", "Zwin" };
        const QJsonArray tree = countries();
        QCOMPARE(tree[3].toObject()["index"].toString(), QStringLiteral("4"));
        // The sample's sites and these; other tests add sites of their own here.
        QStringList listed;
        QString duplicateAt;
        // Keeps the tree's order while leaving out sites that other tests put into country 4, so
        // the result does not depend on which tests ran before.
        for (const QJsonValue &site : tree[3].toObject()["sites"].toArray()) {
            if (!expected.contains(site.toObject()["site"].toString()))
                continue;
            listed << site.toObject()["site"].toString();
            // Element 6 of the created names is the second Lauwersmeer National Park. Its place is
            // recorded because the list of names cannot show which of two equal names came first.
            if (site.toObject()["index"].toString() == numbers[6])
                duplicateAt = QString::number(listed.size() - 1);
        }
        QCOMPARE(listed, expected);
        // The sample's site has place 5 and the new one, with the higher number, place 6. If the
        // new site were not found, the text would be empty and the check would fail.
        QCOMPARE(duplicateAt, QStringLiteral("6"));
    }

    // A client id lets a client send a create again without making a second record. The rows pair
    // a first call with a second one and state whether the second counts as a repeat.
    void clientIdRepeats_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<amf::Value>("first");
        QTest::addColumn<amf::Value>("second");
        QTest::addColumn<bool>("repeat"); // answered as the first, nothing written
        const std::string id = "6f1c2a9e-84b0-4d37-a5e2-0c9b7d3f6e18";
        // Without a client id the member is left out entirely, since an empty one would be
        // refused. The session set here belongs to the shared server and is replaced when the row
        // runs.
        const auto site = [&](const std::string &name, std::optional<std::string> clientId, std::int64_t country = 3) {
            Members m { { "site", text(name) }, { "observations", text("Red kite") }, { "country", amf::Value::integer(country) } };
            if (clientId)
                m.push_back({ "clientId", text(*clientId) });
            return withSession(m);
        };
        const auto comment = [&](const std::string &body, std::optional<std::string> clientId, const char *site = "2") {
            Members m { { "site", text(site) }, { "comment", text(body) }, { "author", text("Ana") } };
            if (clientId)
                m.push_back({ "clientId", text(*clientId) });
            return withSession(m);
        };
        // The character is taken as unsigned because toupper is undefined for negative values.
        const auto upper = [](std::string s) {
            std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
            return s;
        };
        const QByteArray createSite("sites.createSite");
        const QByteArray createComment("siteComments.createUpdatedComment");
        QTest::newRow("site, the same id twice") << createSite << site("Repeat A", id) << site("Repeat A", id) << true;
        // The id is matched without regard to case, whichever of the two calls used capitals.
        QTest::newRow("site, the id sent in upper case first") << createSite << site("Repeat B", upper(id)) << site("Repeat B", id) << true;
        QTest::newRow("site, the repeat in upper case") << createSite << site("Repeat C", id) << site("Repeat C", upper(id)) << true;
        // Country 99 alone would give UNKNOWN_COUNTRY. That the call still counts as a repeat
        // shows that the id is looked up before the country is checked; the changed fields are
        // ignored.
        QTest::newRow("site, the repeat with other fields") << createSite << site("Repeat D", id) << site("Repeat D changed", id, 99) << true;
        // The two ids differ only in their last digit, and the fields are the same. Equal content
        // does not make a repeat, only an equal id does.
        QTest::newRow("site, two ids") << createSite << site("Repeat E", id) << site("Repeat E", "6f1c2a9e-84b0-4d37-a5e2-0c9b7d3f6e19") << false;
        QTest::newRow("site, no id twice") << createSite << site("Repeat F", std::nullopt) << site("Repeat F", std::nullopt) << false;
        QTest::newRow("comment, the same id twice") << createComment << comment("Repeat G", id) << comment("Repeat G", id) << true;
        QTest::newRow("comment, the repeat with another body and site") << createComment << comment("Repeat H", id) << comment("Repeat H changed", id, "3") << true;
        QTest::newRow("comment, no id twice") << createComment << comment("Repeat I", std::nullopt) << comment("Repeat I", std::nullopt) << false;
    }

    void clientIdRepeats()
    {
        QFETCH(QByteArray, method);
        QFETCH(amf::Value, first);
        QFETCH(amf::Value, second);
        QFETCH(bool, repeat);
        // Each row on a database of its own, so one id serves every row.
        ServerProcess server;
        const std::string session = server.addAccount(QStringLiteral("1")).toStdString();
        QVERIFY(server.start());
        // The row's argument was built with the shared server's session, which this server does
        // not know, so the id is overwritten in a copy.
        const auto withOwnSession = [&](amf::Value v) {
            v.set("sessionId", text(session));
            return v;
        };
        const auto tree = [&] { return server.get(server.countriesUrl(QStringLiteral("1"), QString::fromStdString(session))); };
        // Returns the undecoded reply, because a repeat is compared with the first answer byte for
        // byte.
        const auto send = [&](const amf::Value &argument) {
            return server.post(ServerProcess::encodeCall(method.toStdString(), withOwnSession(argument)));
        };

        const ServerProcess::Reply firstAnswer = send(first);
        QCOMPARE(sessionStatus(ServerProcess::decodeCall(firstAnswer)), std::string("VALID"));
        // Taken after the first call, so any difference from the later tree is the work of the
        // second call alone.
        const ServerProcess::Reply before = tree();
        const ServerProcess::Reply secondAnswer = send(second);
        const ServerProcess::Call secondCall = ServerProcess::decodeCall(secondAnswer);
        QCOMPARE(sessionStatus(secondCall), std::string("VALID"));
        const ServerProcess::Reply after = tree();
        const std::string firstText = member(first, method == "sites.createSite" ? "site" : "comment");
        // Gives the text as it appears in JSON, with its quotes: the array ["Repeat A"] loses its
        // two brackets. The closing quote matters, as "Repeat D" would otherwise also match inside
        // "Repeat D changed".
        const QByteArray quoted = QJsonDocument(QJsonArray { QString::fromStdString(firstText) }).toJson(QJsonDocument::Compact).mid(1).chopped(1);
        if (repeat) {
            QCOMPARE(secondAnswer.body, firstAnswer.body); // the same bytes: status, index, shape
            QCOMPARE(after.body, before.body);
            // An unchanged ETag means that a client holding the tree can go on using its copy
            // after a repeat.
            QCOMPARE(after.etag, before.etag);
            QCOMPARE(after.body.count(quoted), before.body.count(quoted));
        } else {
            // Two separate records need two indexes, a changed ETag and twice as many occurrences
            // of the text as after the first call.
            QVERIFY(member(*secondCall.body.at(0), "index") != member(*ServerProcess::decodeCall(firstAnswer).body.at(0), "index"));
            QVERIFY(after.etag != before.etag);
            QCOMPARE(after.body.count(quoted), before.body.count(quoted) * 2);
        }
        // cleanupTestCase stops only the shared server, so this one has to be stopped and its exit
        // code checked here.
        QCOMPARE(server.stop(), 0);
    }

    void limitsCountCharactersNotBytes()
    {
        // 200 two-byte characters are 400 bytes and still within the 200-character limit.
        std::string name;
        for (int i = 0; i < 200; ++i)
            name += "ñ";
        const auto c = m_server.call("sites.createSite", withSession({ { "site", text(name) }, { "country", amf::Value::integer(1) } }));
        QCOMPARE(sessionStatus(c), std::string("VALID"));
        const QJsonObject site = findSite(countries(), QString::fromStdString(member(*c.body.at(0), "index")));
        // QString counts UTF-16 units and ñ is one of them, so 200 shows that nothing was cut off.
        QCOMPARE(site["site"].toString().size(), 200);
        QVERIFY(site["description"].isNull()); // a field that was not sent stays absent
    }

    void malformedBodies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("httpStatus");
        // A well-formed packet from which two rows are derived, one by cutting off 3 bytes and one
        // by adding 3. It needs no session, since both are refused as packets.
        const QByteArray valid = ServerProcess::encodeCall("store.getStoreItems", object({}));
        QTest::newRow("empty body") << QByteArray() << 400;
        QTest::newRow("plain text") << QByteArray("hello gateway") << 400;
        QTest::newRow("JSON") << QByteArray("{\"method\":\"store.getStoreItems\"}") << 400;
        QTest::newRow("truncated packet") << valid.left(valid.size() - 3) << 400;
        // The packet in front is complete, so the server has to notice that bytes are left over
        // and refuse the whole body.
        QTest::newRow("trailing garbage") << valid + QByteArray("xyz") << 400;
        QTest::newRow("packet without messages") << QByteArray::fromHex("000300000000") << 400;
        // The declared count is far larger than the body could hold. It must be refused like any
        // other malformed packet.
        QTest::newRow("huge array count") << QByteArray::fromHex("0003000000010001610002 2f31 ffffffff 0a ffffffff").replace(' ', "") << 400;
        // The body is 1048577 bytes long. The status 413 instead of 400 shows that the size is
        // judged ahead of the content.
        QTest::newRow("one byte over 1 MiB") << QByteArray((1 << 20) + 1, '\x00') << 413;
    }

    // Malformed packets are refused at the HTTP level, unlike the refusals above, which arrive
    // with status 200 inside an AMF answer.
    void malformedBodies()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, httpStatus);
        const auto reply = m_server.post(body);
        QCOMPARE(reply.status, httpStatus);
        if (httpStatus == 400)
            QVERIFY(reply.body.isEmpty());
        // The server is still there.
        QCOMPARE(sessionStatus(m_server.call("store.getStoreItems", withSession({}))), std::string("VALID"));
    }

    void amf0ClientAndBatchedCalls()
    {
        // An AMF0 client's packet with two calls: each is answered under its own number.
        amf::Packet packet;
        packet.version = 0;
        packet.messages.push_back({ "store.getStoreItems", "/1", amf::Value::array({ withSession({}) }), amf::BodyFormat::Amf0 });
        // The unknown method stands beside a valid call to show that a fault in one does not spoil
        // the other or change the HTTP status.
        packet.messages.push_back({ "no.such", "/2", amf::Value::array({ withSession({}) }), amf::BodyFormat::Amf0 });
        const auto bytes = amf::encodePacket(packet);
        const auto reply = m_server.post(amftest::toQByteArray(bytes));
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.contentType, QByteArray("application/x-amf"));
        auto answer = amf::decodePacket(amftest::bytes(reply.body));
        QVERIFY(answer.ok());
        // The answer uses the version of the request, since a client that speaks AMF0 has to be
        // able to read it.
        QCOMPARE(answer.value().version, std::uint16_t(0));
        QCOMPARE(answer.value().messages.size(), std::size_t(2));
        QCOMPARE(answer.value().messages[0].targetUri, std::string("/1/onResult"));
        QCOMPARE(member(*answer.value().messages[0].body.at(0), "sessionStatus"), std::string("VALID"));
        // The second call fails under its own address "/2", so a client can match answers to calls
        // without relying on their order.
        QCOMPARE(answer.value().messages[1].targetUri, std::string("/2/onStatus"));
    }

    void concurrentCreatesAllSucceed()
    {
        constexpr int kClients = 8;
        // All requests are started before any reply is awaited, so the server has to deal with
        // several creates at once.
        QList<QNetworkReply *> replies;
        for (int i = 0; i < kClients; ++i) {
            replies << m_server.startPost(ServerProcess::encodeCall(
                "sites.createSite",
                withSession({ { "site", text("Concurrent " + std::to_string(i)) }, { "country", amf::Value::integer(6) } })));
        }
        // A set drops duplicates: if two clients were given the same index, fewer than 8 entries
        // would remain.
        QSet<QString> indexes;
        for (QNetworkReply *r : replies) {
            const auto c = ServerProcess::decodeCall(ServerProcess::wait(r));
            QCOMPARE(sessionStatus(c), std::string("VALID"));
            indexes.insert(QString::fromStdString(member(*c.body.at(0), "index")));
        }
        QCOMPARE(indexes.size(), kClients);
        // Read once after all replies have arrived, so each of the sites must be in it, and under
        // the country it was created for.
        const QJsonArray tree = countries();
        for (const QString &index : indexes) {
            QString country;
            QVERIFY(!findSite(tree, index, &country).isEmpty());
            QCOMPARE(country, QStringLiteral("6"));
        }
    }
};

// Runs the tests with a core application, which gives the network code its event loop without
// needing a display. The moc include below is required because a class with Q_OBJECT is defined in
// a source file.
QTEST_GUILESS_MAIN(TestServerGateway)
#include "tst_server_gateway.moc"

// Finding sites through the real app (its Main.qml, offscreen) against the reference server
// process and its sample data: the site search, Near me, the pins of a map and a new site
// placed with the user's position, the position replayed from a recorded NMEA file.
#include "forms/AppDriver.h"
#include "server/ServerProcess.h"
#include "shell/UiTestEnvironment.h"

#include "model/GlobalSettings.h"
#include "model/MapBounds.h"
#include "model/proxy/CountriesProxy.h"
#include "model/proxy/UserProxy.h"
#include "services/tarvelo/Tarvelo.h"
#include "valueObjects/Countries.h"
#include "valueObjects/Sites.h"
#include "views/LatestInfoController.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineF>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <memory>

using model::proxy::CountriesProxy;
using namespace valueObjects;

namespace {

// What a screen reader says for an item.
QString spoken(QQuickItem *item)
{
    // A null item and an item without an accessible interface both give an empty string, so a
    // missing item shows up as a failed text comparison and not as a crash.
    QAccessibleInterface *iface = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return iface ? iface->text(QAccessible::Name) : QString();
}

// A screen reader's press on an item; false when it offers none.
bool press(QQuickItem *item)
{
    QAccessibleInterface *iface = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    if (!iface || !iface->actionInterface())
        return false;
    // Goes through the accessibility action instead of a mouse event, so it also proves that the
    // control can be operated by a screen reader.
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    return true;
}

// Walks the visual tree (childItems), not the QObject tree, because items made by a view's
// delegate are reached through their visual parent.
QList<QQuickItem *> itemsNamed(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    if (!root)
        return found;
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == name)
            found << child;
        // Descends into matching items as well, so a match nested inside another match is also
        // returned.
        found << itemsNamed(child, name);
    }
    return found;
}

// The rows a list shows, top to bottom.
QList<QQuickItem *> rowsOf(QQuickItem *list, const char *name)
{
    QList<QQuickItem *> rows = itemsNamed(list, QString::fromLatin1(name));
    // A view may create and reuse its rows in an order other than the one shown, so they are
    // sorted by position. The y values are comparable only while the rows share one parent.
    std::sort(rows.begin(), rows.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
    return rows;
}

// A site of the server's /countries answer: its name and position.
struct ServerSite {
    QString name;
    double latitude = 0;
    double longitude = 0;
    // Tells a site without a position from one at 0, 0, since both leave the coordinates at zero.
    bool placed = false;
};

QString text(const QQuickItem *item) { return item ? item->property("text").toString() : QString(); }

} // namespace

// The tests drive one running app and one server. Those that navigate begin from the Countries
// screen, so they do not depend on where the previous test stopped.
class TestFindSites : public QObject
{
    Q_OBJECT

public:
    explicit TestFindSites(UiTestEnvironment &env) : m_env(env) {}

private:
    UiTestEnvironment &m_env;
    ServerProcess m_server;
    QString m_session;
    // Created in initTestCase once the settings are loaded, and released in cleanupTestCase.
    std::unique_ptr<AppDriver> m_app;

    // The sites of a country in the server's /countries JSON, fetched with a plain request.
    QList<ServerSite> serverSites(const QString &country)
    {
        // Asks the server directly, past the app's own tree, so the app's display can be checked
        // against an independent source. A status other than 200 gives an empty list.
        const ServerProcess::Reply reply = m_server.get(m_server.countriesUrl(QStringLiteral("1"), m_session));
        QList<ServerSite> sites;
        if (reply.status != 200)
            return sites;
        for (const QJsonValue &c : QJsonDocument::fromJson(reply.body).array()) {
            const QJsonObject object = c.toObject();
            if (object.value(QStringLiteral("country")).toString() != country)
                continue;
            for (const QJsonValue &s : object.value(QStringLiteral("sites")).toArray()) {
                const QJsonObject site = s.toObject();
                const QJsonValue latitude = site.value(QStringLiteral("latitude"));
                const QJsonValue longitude = site.value(QStringLiteral("longitude"));
                // Both coordinates must be numbers for the site to count as placed; with only one
                // present, the other reads as 0 and placed stays false.
                sites << ServerSite{site.value(QStringLiteral("site")).toString(), latitude.toDouble(), longitude.toDouble(),
                                    latitude.isDouble() && longitude.isDouble()};
            }
        }
        return sites;
    }

    // Gives the position in the tree, counted from 0, or -1 when the tree is missing or lacks the
    // name. The position doubles as the row number in the countries list.
    static int countryRow(const QString &name)
    {
        const CountryTree tree = CountriesProxy::Countries();
        for (std::size_t i = 0; tree && i < tree->size(); ++i)
            if (tree->at(i)->country().toString() == name)
                return int(i);
        return -1;
    }

    // The Countries screen on top of its tab, search emptied and Near me closed.
    void backToCountries()
    {
        MainHarness &main = m_app->main();
        main.selectTab(1);
        // Pops one screen at a time and lets each transition settle before the depth is read
        // again. A transition that does not settle fails the check, which also ends the loop.
        while (main.depth(1) > 1) {
            main.pop(1);
            QVERIFY(main.settle(1));
        }
        QVERIFY(m_app->shows("Countries"));
        // A search text left by an earlier test would carry over, so it is cleared here.
        if (QQuickItem *field = m_app->find("searchField"))
            field->setProperty("text", QString());
        // The button may exist while hidden, so it is pressed only when visible, that is, when
        // Near me is open.
        QQuickItem *nearMeBack = m_app->find("nearMeBackButton");
        if (nearMeBack && nearMeBack->isVisible())
            QVERIFY(press(nearMeBack));
        // The list returns to view asynchronously after the search is cleared or Near me is
        // closed, and callers tap its rows straight away.
        QTRY_VERIFY(m_app->find("countriesList")->isVisible());
    }

    // From the Countries screen to Spain's Sites screen, its list filled.
    void openSpain()
    {
        backToCountries();
        const int row = countryRow(QStringLiteral("Spain"));
        QVERIFY(row >= 0);
        QVERIFY(m_app->tapRow("countriesList", row));
        QVERIFY(m_app->shows("Sites"));
        // The screen can be up before its rows are, so callers get control only once the list has
        // content.
        QTRY_VERIFY(m_app->find("sitesList")->property("count").toInt() > 0);
    }

private slots:
    void initTestCase()
    {
        // Under QTestLib, Qt Positioning hides the plugins marked untestable, the nmea one
        // among them; the position here is replayed through it.
        qunsetenv("QT_QTESTLIB_RUNNING");
        // Switched on before the app starts, because spoken() and press() rely on accessible
        // interfaces being available.
        QAccessible::setActive(true);
        m_session = m_server.addAccount(QStringLiteral("1"));
        QCOMPARE(m_session.size(), 30);
        QVERIFY(m_server.start(true));
        // The file lies in the test environment's own directory and is written afresh, with the
        // server address, session and position source in one go.
        const QString config = QDir(m_env.path()).filePath(QStringLiteral("tarvelo.conf"));
        QFile f(config);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("ApiServer=%1\nDataServiceBaseUrl=%2\nUserID=1\nSessionID=%3\nPositionSourceFile=\"%4\"\n")
                    .arg(m_server.url(QStringLiteral("/gateway.php")).toString(), m_server.url(QString()).toString(), m_session,
                         QStringLiteral(TARVELO_TEST_DATA "/position/ebro-delta.nmea"))
                    .toUtf8());
        f.close();
        (void)model::GlobalSettings::load({"tarvelo", "--config", config});
        services::tarvelo::Tarvelo::setDataServiceBaseUrl(QString());
        // A new site is only sent, never shared.
        model::proxy::UserProxy::setAddToStream(false);
        // With sharing off and no token, submitting a site involves only the reference server, and
        // the form can close as soon as that is done.
        model::proxy::UserProxy::setAddBirderStream(false);
        model::proxy::UserProxy::setToken(std::nullopt);

        // Started only now, since the app fetches its tree at start-up and needs the server
        // running and the settings loaded.
        m_app = std::make_unique<AppDriver>();
        QVERIFY(m_app->start());
        QCOMPARE(m_app->main().startup()->property("status").toString(), QStringLiteral("answered"));
        // The Spain tests look the country up by name; checking it here makes a missing sample
        // fail early.
        QVERIFY(countryRow(QStringLiteral("Spain")) >= 0);
    }
    // Ends the app explicitly while the server and the application object still exist, instead of
    // leaving it to the destructor.
    void cleanupTestCase() { m_app.reset(); }

    void searchTypedOpensTheSite()
    {
        backToCountries();
        QQuickItem *field = m_app->find("searchField");
        QQuickItem *results = m_app->find("searchResults");
        QVERIFY(field && results);
        QCOMPARE(spoken(field), QStringLiteral("Search sites"));
        m_app->click(field);
        // Typed keys go to the item with focus, so typing waits until the click has taken effect.
        QTRY_VERIFY(field->hasActiveFocus());
        // Typed without the tilde on purpose of the check: "donana" has to find "Doñana", so the
        // search must treat n and ñ alike.
        m_app->type("donana");
        QCOMPARE(text(field), QStringLiteral("donana"));
        QTRY_VERIFY(results->isVisible());
        // Set inside the retried lambda, because the result rows appear some time after typing.
        // Each try reads the rows again.
        QQuickItem *donana = nullptr;
        QTRY_VERIFY([&] {
            for (QQuickItem *row : rowsOf(results, "searchRow"))
                if (spoken(row) == QStringLiteral("Do\u00f1ana National Park, Spain"))
                    donana = row;
            return donana != nullptr;
        }());

        QVERIFY(press(donana));
        QVERIFY(m_app->shows("LatestInfo"));
        // The check goes to the controller's site first and then to the texts on screen, so a
        // wrong selection can be told from a wrong display.
        auto *latest = m_app->top()->property("controller").value<views::LatestInfoController *>();
        QVERIFY(latest);
        QCOMPARE(latest->site()->site().toString(), QStringLiteral("Do\u00f1ana National Park"));
        QCOMPARE(text(m_app->find("heading")), QStringLiteral("Do\u00f1ana National Park"));
        QCOMPARE(text(m_app->find("countryLine")), QStringLiteral("Spain"));
    }

    void nearMeListsTheEbroDeltaFirst()
    {
        backToCountries();
        QQuickItem *button = m_app->find("nearMeButton");
        QVERIFY(button && button->isVisible());
        QVERIFY(press(button));
        QQuickItem *list = m_app->find("nearMeList");
        QVERIFY(list);
        // The sample has more sites with a position than one: wait for the list to be made.
        QTRY_VERIFY_WITH_TIMEOUT(list->property("count").toInt() > 1 && rowsOf(list, "nearMeRow").size() > 1, 20000);
        // Rows come sorted from top to bottom, so the first is the one the user sees at the top.
        // The wait above has made sure that the list is not empty.
        QQuickItem *first = rowsOf(list, "nearMeRow").first();
        // Read once and used twice: its format is checked on its own, and then the spoken name
        // must contain the very same text.
        const QString distance = text(AppDriver::find(first, "nearMeDistance"));
        QCOMPARE(text(AppDriver::find(first, "nearMeSite")), QStringLiteral("Ebro Delta"));
        // The fix is on the site, give or take the sample's rounding: metres or a few km.
        QVERIFY2(QRegularExpression(QStringLiteral("^([0-9]{1,3} m|[0-9] km)$")).match(distance).hasMatch(), qPrintable(distance));
        // The whole row is spoken as one phrase, for example "Ebro Delta, 340 m" when the distance
        // shown is 340 m.
        QCOMPARE(spoken(first), QStringLiteral("Ebro Delta, ") + distance);
    }

    void spainMapPinsEachSampleSite()
    {
        // Taken from the server before the map is opened; this list, not the app's tree, decides
        // which pins must be there.
        const QList<ServerSite> sites = serverSites(QStringLiteral("Spain"));
        QVERIFY(!sites.isEmpty());
        // The same bounds turn a latitude and longitude into a pixel of the picture, which is then
        // compared with where the pin really sits.
        const std::optional<model::MapBounds> bounds = model::MapBounds::readFile(QStringLiteral(":/Tarvelo/assets/maps/spain.json"));
        QVERIFY(bounds);

        openSpain();
        m_app->click(m_app->find("mapButton"));
        QVERIFY(m_app->shows("Maps"));
        QQuickItem *screen = m_app->top();
        auto *image = screen->property("mapImage").value<QQuickItem *>();
        auto *area = screen->property("mapArea").value<QQuickItem *>();
        // The painted size read below is of use only once the image is shown.
        QTRY_VERIFY_WITH_TIMEOUT(image->isVisible(), 10000);

        const QList<QQuickItem *> pins = itemsNamed(screen, QStringLiteral("mapPin"));
        // Equal counts rule out extra pins; the loop below then finds a pin for each site by its
        // label.
        QCOMPARE(pins.size(), sites.size());
        const QSizeF picture = bounds->pictureSize();
        // The painted picture can be smaller than its item and is taken as centred in it. With an
        // item 400 wide, a painted width of 300 and a picture 600 wide, pixel x = 200 lands at
        // (400 - 300) / 2 + 200 * 300 / 600 = 150.
        const double paintedWidth = image->property("paintedWidth").toDouble();
        const double paintedHeight = image->property("paintedHeight").toDouble();
        for (const ServerSite &site : sites) {
            QVERIFY2(site.placed, qPrintable(site.name));
            // Empty when the position cannot be placed on the picture, so the check comes before
            // the pixel is used.
            const std::optional<QPointF> pixel = bounds->toPicture(site.latitude, site.longitude);
            QVERIFY2(pixel, qPrintable(site.name));
            QQuickItem *pin = nullptr;
            for (QQuickItem *p : pins)
                if (p->property("label").toString() == site.name)
                    pin = p;
            QVERIFY2(pin && pin->isVisible(), qPrintable(site.name));
            // Where the image draws that pixel of the picture, from its own painted size.
            const QPointF inImage((image->width() - paintedWidth) / 2 + pixel->x() * paintedWidth / picture.width(),
                                  (image->height() - paintedHeight) / 2 + pixel->y() * paintedHeight / picture.height());
            // Both points are mapped into the map area's coordinates, as the image and the pins
            // may have different parents.
            const QPointF expected = image->mapToItem(area, inImage);
            const QPointF centre = pin->mapToItem(area, QPointF(pin->width() / 2, pin->height() / 2));
            // Straight-line distance between pin centre and expected point; 2 units leave room for
            // rounding. The message gives both points on failure.
            QVERIFY2(QLineF(centre, expected).length() <= 2.0,
                     qPrintable(QStringLiteral("%1: pin at %2,%3, site at %4,%5")
                                    .arg(site.name).arg(centre.x()).arg(centre.y()).arg(expected.x()).arg(expected.y())));
        }
    }

    void newSiteCarriesThePosition()
    {
        // Plain ASCII, since the name is typed as Latin-1 key input, and distinct so that the site
        // can be found by name afterwards.
        const QString name = QStringLiteral("Delta lagoon hide");
        openSpain();
        m_app->click(m_app->find("addNewBtn"));
        QVERIFY(m_app->shows("AddSite"));
        QQuickItem *use = m_app->find("usePositionButton");
        QCOMPARE(spoken(use), QStringLiteral("Use my position"));
        QVERIFY(press(use));
        QQuickItem *shown = m_app->find("positionText");
        // The text appears only when the replayed fix arrives, so the form is not submitted before
        // it holds a position.
        QTRY_VERIFY_WITH_TIMEOUT(shown->isVisible(), 20000);
        QCOMPARE(text(shown), QStringLiteral("40.7000, 0.7500"));

        m_app->click(m_app->input("nameTxt"));
        QTRY_VERIFY(m_app->input("nameTxt")->hasActiveFocus());
        m_app->type(name.toLatin1());
        m_app->click(m_app->find("addButton"));
        // Accepted: the form closes onto the Sites screen.
        QVERIFY(m_app->shows("Sites", 20000));

        // Kept outside the retried lambda so that the last answer, the one that contains the site,
        // is the one examined below.
        QList<ServerSite> onServer;
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            onServer = serverSites(QStringLiteral("Spain"));
            return std::any_of(onServer.begin(), onServer.end(), [&](const ServerSite &s) { return s.name == name; });
        }(), 10000);
        for (const ServerSite &s : onServer) {
            if (s.name != name)
                continue;
            // Checked before the numbers, so a site that arrived without a position is reported as
            // such and not as a wrong latitude.
            QVERIFY(s.placed);
            QCOMPARE(s.latitude, 40.70);
            QCOMPARE(s.longitude, 0.75);
        }

        // The app's refreshed tree holds it with the same position, and the Sites list shows it.
        SitesPtr stored;
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            // Fetched again on each try, because the refresh stores a new tree and an older
            // pointer would not show the new site.
            const CountryTree tree = CountriesProxy::Countries();
            const int row = countryRow(QStringLiteral("Spain"));
            if (!tree || row < 0 || !tree->at(row)->sites())
                return false;
            for (const SitesPtr &s : *tree->at(row)->sites())
                if (s->site().toString() == name)
                    stored = s;
            return stored != nullptr;
        }(), 10000);
        // Compared as optionals, so a stored site with no position fails instead of reading an
        // empty value.
        QCOMPARE(stored->latitude(), std::optional<double>(40.70));
        QCOMPARE(stored->longitude(), std::optional<double>(0.75));
        // Checked last and with its own wait, as the list on screen may follow the stored tree
        // with a delay.
        QTRY_VERIFY_WITH_TIMEOUT(AppDriver::allRowTexts(m_app->find("sitesList"), "site").contains(name), 10000);
    }
};

TARVELO_UI_TEST_MAIN(TestFindSites)
#include "tst_findsites.moc"

// The two form screens as a user meets them inside the app's own Main.qml, offscreen, against
// the reference server process and its social network sandbox: opened from their screens,
// filled by keyboard, sent with a tap or a screen reader's press action, closed, and the new
// entry listed on the screen below; the login screen between them when a share wants it.
#include "forms/AppDriver.h"
#include "forms/FormsFixture.h"

#include "model/proxy/FBProxy.h"
#include "shell/UiTestEnvironment.h"
#include "views/FBLoginController.h"

#include "localstore/LocalSharedStore.h"
#include "social/SessionRecord.h"

#include <QAccessibleActionInterface>
#include <QGuiApplication>
#include <QKeyEvent>

using namespace formsfixture;
using model::proxy::FBProxy;
using model::proxy::UserProxy;

namespace {
QAccessibleInterface *accessible(QQuickItem *item) { return QAccessible::queryAccessibleInterface(item); }
bool busy(QQuickItem *form) { return form->property("controller").value<QObject *>()->property("busy").toBool(); }
int g_entries = 0;
} // namespace

class TestFormScreens : public QObject
{
    Q_OBJECT

public:
    explicit TestFormScreens(UiTestEnvironment &env) : m_env(env) {}

private:
    UiTestEnvironment &m_env;
    ServerProcess m_server;
    QString m_session;
    std::unique_ptr<AppDriver> m_app;

    // A form as the tables below drive it: opened from its screen, its add button, the screen
    // it returns to, and the entry it sends, unique in the server's data.
    struct OpenForm {
        bool site = true;
        QQuickItem *screen = nullptr;
        QQuickItem *button = nullptr;
        QString below;
        QString entry;
    };
    bool openForm(const QString &form, OpenForm &out)
    {
        AppDriver &app = *m_app;
        out.site = form == QLatin1String("AddSite");
        out.below = out.site ? QStringLiteral("Sites") : QStringLiteral("LatestInfo");
        out.entry = QStringLiteral("Table entry %1").arg(++g_entries);
        if (!(out.site ? app.openAddSite() : app.openAddInfo()))
            return false;
        out.screen = app.top();
        out.button = app.find(out.site ? "addButton" : "addBtn");
        return out.button != nullptr;
    }
    // Editing: the inputs, the add button ready, neither the busy indicator nor the message.
    // The entry is typed into the site's name or the sighting's observations.
    bool typeEntry(const OpenForm &form)
    {
        AppDriver &app = *m_app;
        if (!form.button->isEnabled() || app.find("busyIndicator")->isVisible() || app.find("errorMessage")->isVisible()
            || app.find("formContent")->opacity() != 1.0)
            return false;
        app.click(app.input(form.site ? "nameTxt" : "observationTxt"));
        app.type(form.entry.toLatin1());
        return true;
    }
    // Sending, right after the press: the busy indicator over the form, the add button taking
    // no press, no message.
    bool pressAndSeeSending(const OpenForm &form)
    {
        AppDriver &app = *m_app;
        app.click(form.button);
        return busy(form.screen) && app.find("busyIndicator")->isVisible() && !form.button->isEnabled()
            && !app.find("errorMessage")->isVisible();
    }
    int timesStored(const OpenForm &form) const
    {
        if (form.site)
            return sitesNamed(0, form.entry);
        return commentsSaying(model::proxy::CountriesProxy::Countries()->at(0)->sites()->at(0)->index(), form.entry);
    }

private slots:
    void initTestCase()
    {
        QAccessible::setActive(true);
        m_session = m_server.addAccount(QStringLiteral("1"));
        QVERIFY(startWithSandbox(m_server));
    }

    void init()
    {
        configure(m_env.path(), m_server, m_session);
        setSharing(false, false, std::nullopt);
        social::HeldSession::clear();
        forgetDrafts();
        m_app = std::make_unique<AppDriver>();
        QVERIFY(m_app->start());
        QCOMPARE(m_app->main().startup()->property("status").toString(), QStringLiteral("answered"));
    }
    void cleanup() { m_app.reset(); }

    // Both sharing switches off: the site is sent, the form closes once the refreshed tree is
    // stored, the Sites screen lists the new site, and the login screen never shows.
    void siteTypedSentAndListed()
    {
        AppDriver &app = *m_app;
        QVERIFY(app.openSites());
        TopScreens screens(app.main().stack(1));
        const int sitesBefore = app.find("sitesList")->property("count").toInt();
        app.click(app.find("addNewBtn"));
        QVERIFY(app.shows("AddSite"));
        QQuickItem *form = app.top();
        QQuickItem *addButton = app.find("addButton");

        // Into the first field, then through all six by Return and Tab.
        app.click(app.input("nameTxt"));
        QCOMPARE(app.focused(), app.input("nameTxt"));
        app.type("Laguna del Test");
        app.key(Qt::Key_Return);
        QCOMPARE(app.focused(), app.input("dateTxt"));
        app.type("23 Dec 2026");
        app.key(Qt::Key_Tab);
        QCOMPARE(app.focused(), app.input("observationTxt"));
        app.type("Cranes");
        app.key(Qt::Key_Return); // a new line inside the observations
        app.type("Storks");
        QCOMPARE(app.input("observationTxt")->property("text").toString(), QStringLiteral("Cranes\nStorks"));
        app.key(Qt::Key_Tab);
        QCOMPARE(app.focused(), app.input("descriptionTxt"));
        app.type("Reed beds");
        app.key(Qt::Key_Tab);
        QCOMPARE(app.focused(), app.input("locationTxt"));
        app.key(Qt::Key_Backtab);
        QCOMPARE(app.focused(), app.input("descriptionTxt"));
        app.key(Qt::Key_Tab);
        app.type("Near the dam");
        app.key(Qt::Key_Return);
        QCOMPARE(app.focused(), app.input("authorTxt"));
        app.type("Tester");
        // Return in the last field moves to the add button and sends nothing.
        app.key(Qt::Key_Return);
        QCOMPARE(app.focused(), addButton);
        // Nor does the Return held down after it, which now repeats on the button.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
        QCoreApplication::sendEvent(app.window(), &repeat);
        QVERIFY(!busy(form));
        // The focused field was scrolled into view on the way down.
        QVERIFY(AppDriver::find(form, "formFlickable")->property("contentY").toReal() > 0);

        // The button as a screen reader finds it, then a tap.
        QAccessibleInterface *button = accessible(addButton);
        QVERIFY(button);
        QCOMPARE(button->role(), QAccessible::Button);
        QCOMPARE(button->text(QAccessible::Name), QStringLiteral("Add site"));
        app.click(addButton);
        QVERIFY(busy(form));
        QVERIFY(!addButton->isEnabled());
        QQuickItem *indicator = AppDriver::find(form, "busyIndicator");
        QVERIFY(indicator->isVisible());
        QCOMPARE(accessible(indicator)->text(QAccessible::Name), QStringLiteral("Loading"));

        QVERIFY(app.shows("Sites"));
        QTRY_COMPARE(app.find("sitesList")->property("count").toInt(), sitesBefore + 1);
        QTRY_VERIFY(AppDriver::allRowTexts(app.find("sitesList"), "site").contains(QStringLiteral("Laguna del Test")));
        QCOMPARE(sitesNamed(0, QStringLiteral("Laguna del Test")), 1);
        QCOMPARE(screens.seen(), (QStringList{"Sites", "AddSite", "Sites"}));
    }

    // Both sharing switches turned off on the Settings tab, with no Facebook token held: the
    // accepted site is listed and the login screen never shows.
    void sharingSwitchedOffInSettingsAsksForNoLogin()
    {
        AppDriver &app = *m_app;
        setSharing(true, true, std::nullopt);
        app.main().selectTab(3);
        QTRY_VERIFY(app.main().top(3));
        QVERIFY(app.main().settle(3));
        for (const char *name : {"autoAddCheck", "autoAddBirderCheck"}) {
            QQuickItem *box = AppDriver::find(app.main().top(3), name);
            app.click(box);
            QCOMPARE(box->state(), QStringLiteral("Unselected"));
        }
        QVERIFY(!UserProxy::AddToStream());
        QVERIFY(!UserProxy::AddBirderStream());

        QVERIFY(app.openSites());
        TopScreens screens(app.main().stack(1));
        app.click(app.find("addNewBtn"));
        QVERIFY(app.shows("AddSite"));
        app.click(app.input("nameTxt"));
        app.type("Charca sin Facebook");
        app.click(app.find("addButton"));
        QVERIFY(app.shows("Sites"));
        QTRY_COMPARE(sitesNamed(0, QStringLiteral("Charca sin Facebook")), 1);
        QCOMPARE(screens.seen(), (QStringList{"Sites", "AddSite", "Sites"}));
        QVERIFY(!UserProxy::LoggingIn());
    }

    // The switches tapped off on the Settings tab, a token held: which posts reach the sandbox
    // for each form, on which feed, under which token, with what text. The information form
    // shares only when the own-feed switch is on; the site form when either is.
    void settingsSwitchesDecideThePosts_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("tappedOff");
        // "me|user|site", "page|page|page site", "page|user|info"...: feed, kind of token and
        // message (the site message for the user's feed, the page's site message, or the
        // information message).
        QTest::addColumn<QStringList>("posted");
        const QStringList none;
        const QStringList own{QStringLiteral("autoAddCheck")};
        const QStringList page{QStringLiteral("autoAddBirderCheck")};
        const QStringList both = own + page;
        QTest::newRow("site, both on") << "AddSite" << none << QStringList{"me|user|site", "page|page|page site"};
        QTest::newRow("site, own feed off: the page alone") << "AddSite" << own << QStringList{"page|page|page site"};
        QTest::newRow("site, page off: the own feed alone") << "AddSite" << page << QStringList{"me|user|site"};
        QTest::newRow("site, both off: nothing") << "AddSite" << both << none;
        QTest::newRow("info, both on") << "AddInfo" << none << QStringList{"me|user|info", "page|user|info"};
        QTest::newRow("info, own feed off: nothing, the page switch alone starts no post") << "AddInfo" << own << none;
        QTest::newRow("info, page off: the own feed alone") << "AddInfo" << page << QStringList{"me|user|info"};
        QTest::newRow("info, both off: nothing") << "AddInfo" << both << none;
    }
    void settingsSwitchesDecideThePosts()
    {
        QFETCH(QString, form);
        QFETCH(QStringList, tappedOff);
        QFETCH(QStringList, posted);
        AppDriver &app = *m_app;
        setSharing(true, true, sandboxToken(m_server));
        app.main().selectTab(3);
        QTRY_VERIFY(app.main().top(3));
        QVERIFY(app.main().settle(3));
        for (const QString &name : tappedOff) {
            QQuickItem *box = AppDriver::find(app.main().top(3), name);
            QVERIFY(box);
            app.click(box);
            QCOMPARE(box->state(), QStringLiteral("Unselected"));
        }
        const int postsBefore = int(posts(m_server).size());

        OpenForm f;
        QVERIFY(openForm(form, f));
        TopScreens screens(app.main().stack(1));
        app.click(app.input("dateTxt"));
        app.type("24 Dec 2026");
        QVERIFY(typeEntry(f));
        app.click(f.button);
        QVERIFY(app.shows(f.below.toLatin1().constData()));
        QCOMPARE(screens.seen(), (QStringList{form, f.below}));

        const QString date = QStringLiteral("24 Dec 2026");
        const QMap<QString, QString> messages{
            {QStringLiteral("site"), ownFeedSiteMessage(firstCountryName(), QString(), f.entry, date)},
            {QStringLiteral("page site"), pageSiteMessage(firstCountryName(), QString(), f.entry, date)},
            {QStringLiteral("info"), informationMessage(firstCountryName(), firstSiteName(), date, f.entry)},
        };
        QStringList expected;
        for (const QString &post : posted) {
            const QStringList parts = post.split(QLatin1Char('|'));
            expected << (parts[0] == QLatin1String("page") ? Page : parts[0]) + QLatin1Char('|') + parts[1] + QLatin1Char('|')
                            + messages.value(parts[2]);
        }
        expected.sort();
        QCOMPARE(sortedPostsSince(m_server, postsBefore, expected.size()), expected);
    }

    // The own-feed switch turned off on the Settings tab holds after a restart: it shows off,
    // and the information form, which shares on the user's own feed alone, sends the comment
    // and closes without the login screen.
    void ownFeedSwitchedOffHoldsAfterRestart()
    {
        setSharing(true, true, std::nullopt);
        QVERIFY(UserProxy::WriteChoices());
        m_app->main().selectTab(3);
        QTRY_VERIFY(m_app->main().top(3));
        QVERIFY(m_app->main().settle(3));
        QQuickItem *ownFeed = AppDriver::find(m_app->main().top(3), "autoAddCheck");
        m_app->click(ownFeed);
        QCOMPARE(ownFeed->state(), QStringLiteral("Unselected"));

        m_app.reset();
        platform::LocalSharedStore::closeAll();
        m_app = std::make_unique<AppDriver>();
        QVERIFY(m_app->start());
        AppDriver &app = *m_app;
        app.main().selectTab(3);
        QTRY_VERIFY(app.main().top(3));
        QVERIFY(app.main().settle(3));
        QCOMPARE(AppDriver::find(app.main().top(3), "autoAddCheck")->state(), QStringLiteral("Unselected"));
        QCOMPARE(AppDriver::find(app.main().top(3), "autoAddBirderCheck")->state(), QStringLiteral("Selected"));
        QVERIFY(!UserProxy::AddToStream());
        QVERIFY(UserProxy::AddBirderStream());

        const int postsBefore = int(posts(m_server).size());
        QVERIFY(app.openLatestInfo());
        TopScreens screens(app.main().stack(1));
        app.click(app.find("addInfoButton"));
        QVERIFY(app.shows("AddInfo"));
        app.click(app.input("observationTxt"));
        app.type("Wryneck after the restart");
        app.click(app.find("addBtn"));
        QVERIFY(app.shows("LatestInfo"));
        QCOMPARE(screens.seen(), (QStringList{"LatestInfo", "AddInfo", "LatestInfo"}));
        const auto site = model::proxy::CountriesProxy::Countries()->at(0)->sites()->at(0);
        QCOMPARE(commentsSaying(site->index(), QStringLiteral("Wryneck after the restart")), 1);
        QVERIFY(!UserProxy::LoggingIn());
        QCOMPARE(posts(m_server).size(), postsBefore);
    }

    // The comment form: filled, sent through a screen reader's press action, closed, and the
    // comment shown on the Latest information screen.
    void commentTypedSentAndListed()
    {
        AppDriver &app = *m_app;
        QVERIFY(app.openLatestInfo());
        const int before = app.find("commentsList")->property("count").toInt();
        app.click(app.find("addInfoButton"));
        QVERIFY(app.shows("AddInfo"));
        QQuickItem *form = app.top();
        QCOMPARE(app.find("titleText")->property("text").toString(), QStringLiteral("AddInfo"));

        app.click(app.input("dateTxt"));
        app.type("23 Dec");
        app.key(Qt::Key_Return);
        QCOMPARE(app.focused(), app.input("observationTxt"));
        app.type("Hoopoe on the wall");
        app.key(Qt::Key_Tab);
        QCOMPARE(app.focused(), app.input("authorTxt"));
        app.type("Jo");
        app.key(Qt::Key_Return);
        QQuickItem *addBtn = app.find("addBtn");
        QCOMPARE(app.focused(), addBtn);
        QVERIFY(!busy(form));

        // What a screen reader reads: the inputs by their captions, the button and its action.
        QAccessibleInterface *date = accessible(app.input("dateTxt"));
        QCOMPARE(date->role(), QAccessible::EditableText);
        QCOMPARE(date->text(QAccessible::Name), QStringLiteral("Date"));
        QAccessibleInterface *button = accessible(addBtn);
        QCOMPARE(button->role(), QAccessible::Button);
        QCOMPARE(button->text(QAccessible::Name), QStringLiteral("Add sighting"));
        QVERIFY(button->actionInterface());
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(busy(form));
        // Further presses while the call is out send nothing.
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        app.key(Qt::Key_Space);

        QVERIFY(app.shows("LatestInfo"));
        QTRY_COMPARE(app.find("commentsList")->property("count").toInt(), before + 1);
        QTRY_VERIFY(AppDriver::allRowTexts(app.find("commentsList"), "comment").contains(QStringLiteral("Hoopoe on the wall")));
        const auto site = model::proxy::CountriesProxy::Countries()->at(0)->sites()->at(0);
        QCOMPARE(commentsSaying(site->index(), QStringLiteral("Hoopoe on the wall")), 1);
    }

    // A call that does not get through: the error message over the faded form, the busy
    // indicator gone, the add button ready for another try.
    void errorState_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("site") << "AddSite";
        QTest::newRow("info") << "AddInfo";
    }
    void errorState()
    {
        QFETCH(QString, form);
        AppDriver &app = *m_app;
        ServerProcess stopped;
        QVERIFY(stopped.start());
        configure(m_env.path(), stopped, m_session);
        QCOMPARE(stopped.stop(), 0);
        const bool site = form == QLatin1String("AddSite");
        QVERIFY(site ? app.openAddSite() : app.openAddInfo());
        QQuickItem *screen = app.top();
        QQuickItem *button = app.find(site ? "addButton" : "addBtn");
        QQuickItem *message = app.find("errorMessage");
        QVERIFY(!message->isVisible());
        app.click(button);
        QTRY_VERIFY_WITH_TIMEOUT(message->isVisible(), 10000);
        QCOMPARE(accessible(message)->role(), QAccessible::AlertMessage);
        QVERIFY(accessible(message)->text(QAccessible::Name).contains(QStringLiteral("could not be sent")));
        QCOMPARE(app.find("formContent")->opacity(), 0.1);
        QVERIFY(!app.find("busyIndicator")->isVisible());
        QVERIFY(button->isEnabled());
        QCOMPARE(app.top(), screen);
    }

    // An accepted entry as the screens show it, by sharing switch and token: when the form
    // closes (once the refreshed tree holds the entry, or at the gateway's answer with the
    // refresh behind it), whether the login screen comes between, and what is posted.
    // Offscreen the login screen has no web view: it takes a session the client holds at once,
    // else shows its message, whose Cancel returns to the form, which then closes without
    // posting.
    void acceptedOnScreen_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("userFeed");
        QTest::addColumn<bool>("pageFeed");
        QTest::addColumn<bool>("tokenHeld");
        // "": no login screen; "session": it finds a held session; "cancel": its Cancel.
        QTest::addColumn<QString>("login");
        // "refresh": the entry is stored when the form goes; "answer": not yet; "": either.
        QTest::addColumn<QString>("closes");
        // "me|user", "page|page", "page|user": feed and kind of token of each post.
        QTest::addColumn<QStringList>("posted");
        const QStringList none;

        QTest::newRow("site, own feed, token held: closes at the answer")
            << "AddSite" << true << false << true << "" << "answer" << QStringList{"me|user"};
        QTest::newRow("site, both feeds, token held")
            << "AddSite" << true << true << true << "" << "answer" << QStringList{"me|user", "page|page"};
        QTest::newRow("site, page feed only, no token: login cancelled")
            << "AddSite" << false << true << false << "cancel" << "" << none;
        QTest::newRow("info, page feed only, no token: no login, closes after the refresh")
            << "AddInfo" << false << true << false << "" << "refresh" << none;
        QTest::newRow("info, both feeds, token held")
            << "AddInfo" << true << true << true << "" << "answer" << QStringList{"me|user", "page|user"};
        QTest::newRow("info, own feed, no token: login finds a session")
            << "AddInfo" << true << false << false << "session" << "" << QStringList{"me|user"};
        QTest::newRow("info, both feeds, no token: login cancelled")
            << "AddInfo" << true << true << false << "cancel" << "" << none;
    }
    void acceptedOnScreen()
    {
        QFETCH(QString, form);
        QFETCH(bool, userFeed);
        QFETCH(bool, pageFeed);
        QFETCH(bool, tokenHeld);
        QFETCH(QString, login);
        QFETCH(QString, closes);
        QFETCH(QStringList, posted);
        AppDriver &app = *m_app;
        const QString token = sandboxToken(m_server);
        setSharing(userFeed, pageFeed, tokenHeld ? std::optional<QString>(token) : std::nullopt);
        if (login == QLatin1String("session"))
            social::HeldSession::hold(AppId, {token, QStringLiteral("7")});
        const int postsBefore = int(posts(m_server).size());

        OpenForm f;
        QVERIFY(openForm(form, f));
        TopScreens screens(app.main().stack(1));
        int storedAtClose = -1;
        screens.onTop = [&](const QString &name) {
            if (name == f.below && storedAtClose < 0)
                storedAtClose = timesStored(f);
        };
        QVERIFY(typeEntry(f));
        QVERIFY(pressAndSeeSending(f));

        QStringList expectedScreens{form};
        if (login == QLatin1String("cancel")) {
            QVERIFY(app.shows("FBLogin"));
            QVERIFY(UserProxy::LoggingIn());
            QVERIFY(app.find("messagePanel")->isVisible());
            QCOMPARE(app.find("messageText")->property("text").toString(), views::FBLoginController::noWebViewMessage());
            app.click(app.find("cancelButton"));
            expectedScreens << "FBLogin" << form;
        } else if (login == QLatin1String("session")) {
            expectedScreens << "FBLogin" << form;
        }
        expectedScreens << f.below;
        QVERIFY(app.shows(f.below.toLatin1().constData()));
        QCOMPARE(screens.seen(), expectedScreens);
        if (closes == QLatin1String("refresh"))
            QCOMPARE(storedAtClose, 1);
        else if (closes == QLatin1String("answer"))
            QCOMPARE(storedAtClose, 0);
        QVERIFY(!UserProxy::LoggingIn());
        QCOMPARE(UserProxy::Token().has_value(), tokenHeld || login == QLatin1String("session"));

        // The entry is listed on the screen below, once.
        QQuickItem *list = app.find(f.site ? "sitesList" : "commentsList");
        QTRY_VERIFY_WITH_TIMEOUT(AppDriver::allRowTexts(list, f.site ? "site" : "comment").contains(f.entry), 10000);
        QCOMPARE(timesStored(f), 1);

        QStringList expected;
        for (const QString &feed : posted) {
            const bool page = feed.startsWith(QLatin1String("page"));
            // Nothing but the entry was typed.
            const QString message = !f.site ? informationMessage(firstCountryName(), firstSiteName(), QString(), f.entry)
                                    : page  ? pageSiteMessage(firstCountryName(), QString(), f.entry, QString())
                                            : ownFeedSiteMessage(firstCountryName(), QString(), f.entry, QString());
            expected << (page ? Page + feed.mid(4) : feed) + QLatin1Char('|') + message;
        }
        expected.sort();
        QCOMPARE(sortedPostsSince(m_server, postsBefore, expected.size()), expected);
    }

    // The rows that end without an accepted entry, with sharing on and no token: the form
    // stays, no login screen shows, nothing is posted. A refused session and a failure answer
    // leave the busy indicator on (the add button takes a press again all the same); a null
    // answer takes it away. None shows the message (that is the failed call: errorState).
    void notAcceptedOnScreen_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<bool>("busyShown");
        for (const char *form : {"AddSite", "AddInfo"}) {
            QTest::addRow("%s, refused session", form) << form << "refused" << true;
            QTest::addRow("%s, null answer", form) << form << "null" << false;
            QTest::addRow("%s, failure answer", form) << form << "fault" << true;
        }
    }
    void notAcceptedOnScreen()
    {
        QFETCH(QString, form);
        QFETCH(QString, outcome);
        QFETCH(bool, busyShown);
        AppDriver &app = *m_app;
        setSharing(true, true, std::nullopt);
        const int postsBefore = int(posts(m_server).size());
        HttpFixture gateway;
        if (outcome == QLatin1String("refused")) {
            configure(m_env.path(), m_server, QStringLiteral("ffffffffffffffffffffffffffffff"));
        } else {
            const bool fault = outcome == QLatin1String("fault");
            gateway.respond([fault](const HttpFixture::Request &r) {
                return gatewayAnswer(r, fault ? amf::makeFaultObject("Server.Error", "broken") : amf::Value::null(), fault);
            });
            configure(m_env.path(), QUrl(gateway.baseUrl() + "/gateway.php"), m_server.url(QString()), m_session,
                      m_server.url(QString()));
        }

        OpenForm f;
        QVERIFY(openForm(form, f));
        TopScreens screens(app.main().stack(1));
        QVERIFY(typeEntry(f));
        QVERIFY(pressAndSeeSending(f));
        QTRY_VERIFY_WITH_TIMEOUT(f.button->isEnabled(), 10000);
        QCOMPARE(app.find("busyIndicator")->isVisible(), busyShown);
        QVERIFY(!app.find("errorMessage")->isVisible());
        QCOMPARE(app.find("formContent")->opacity(), 1.0);
        QTest::qWait(200);
        QCOMPARE(app.top(), f.screen);
        QCOMPARE(screens.seen(), QStringList{form});
        QVERIFY(!UserProxy::LoggingIn());

        // The next press is a new call.
        QVERIFY(pressAndSeeSending(f));
        QTRY_VERIFY_WITH_TIMEOUT(f.button->isEnabled(), 10000);
        QCOMPARE(app.top(), f.screen);

        configure(m_env.path(), m_server, m_session);
        QVERIFY(synchronise());
        QCOMPARE(timesStored(f), 0);
        QCOMPARE(posts(m_server).size(), postsBefore);
    }

    // The site form closes the soft keyboard on a tap on a caption or its heading; the
    // information form leaves the keyboard alone.
    void captionTapClosesTheKeyboardOnlyOnTheSiteForm()
    {
        AppDriver &app = *m_app;
        QVERIFY(app.openAddInfo());
        app.click(app.input("dateTxt"));
        QCOMPARE(app.focused(), app.input("dateTxt"));
        app.click(app.find("authorTxtCaption"));
        app.click(app.find("heading"));
        QCOMPARE(app.focused(), app.input("dateTxt"));
        app.main().pop(1);
        QVERIFY(app.shows("LatestInfo"));
        app.main().pop(1);
        QVERIFY(app.shows("Sites"));

        app.click(app.find("addNewBtn"));
        QVERIFY(app.shows("AddSite"));
        app.click(app.input("nameTxt"));
        QCOMPARE(app.focused(), app.input("nameTxt"));
        app.click(app.find("dateTxtCaption"));
        QVERIFY(!app.input("nameTxt")->hasActiveFocus());
        app.click(app.input("nameTxt"));
        QVERIFY(app.input("nameTxt")->hasActiveFocus());
        app.click(app.find("heading"));
        QVERIFY(!app.input("nameTxt")->hasActiveFocus());
    }

    // Typing line after line into the observations, the line with the cursor stays in view.
    void longObservationKeepsTheCursorInView()
    {
        AppDriver &app = *m_app;
        QVERIFY(app.openAddInfo());
        QQuickItem *flick = app.find("formFlickable");
        app.click(app.input("observationTxt"));
        for (int line = 0; line < 14; ++line) {
            app.type("Another wader");
            app.key(Qt::Key_Return);
        }
        QQuickItem *area = app.input("observationTxt");
        const auto cursorBottom = [&] {
            return area->mapToItem(flick, area->property("cursorRectangle").toRectF().bottomLeft()).y();
        };
        QTRY_VERIFY2(cursorBottom() > 0 && cursorBottom() <= flick->height(),
                     qPrintable(QStringLiteral("%1 of %2").arg(cursorBottom()).arg(flick->height())));
        QVERIFY(flick->property("contentY").toReal() > 0);
    }

    // Sharing wanted and no token: the form shows the login screen, which finds the session the
    // social network client holds, stores its token and goes; the form posts and closes.
    void loginThenPost()
    {
        AppDriver &app = *m_app;
        setSharing(true, true, std::nullopt);
        const QString token = sandboxToken(m_server);
        social::HeldSession::hold(AppId, {token, QStringLiteral("7")});
        const int postsBefore = int(posts(m_server).size());
        QVERIFY(app.openSites());
        TopScreens screens(app.main().stack(1));
        app.click(app.find("addNewBtn"));
        QVERIFY(app.shows("AddSite"));
        app.click(app.input("nameTxt"));
        app.type("Login test marsh");
        app.click(app.find("addButton"));

        QVERIFY(app.shows("Sites"));
        QCOMPARE(screens.seen(), (QStringList{"Sites", "AddSite", "FBLogin", "AddSite", "Sites"}));
        QCOMPARE(UserProxy::Token(), std::optional<QString>(token));
        QVERIFY(!UserProxy::LoggingIn());
        QTRY_COMPARE_WITH_TIMEOUT(posts(m_server).size() - postsBefore, 2, 10000);
        QStringList sent = posts(m_server).mid(postsBefore);
        sent.sort();
        const QString marsh = QStringLiteral("Login test marsh");
        QCOMPARE(sent, (QStringList{Page + "|page|" + pageSiteMessage(firstCountryName(), QString(), marsh, QString()),
                                    "me|user|" + ownFeedSiteMessage(firstCountryName(), QString(), marsh, QString())}));
        QTRY_VERIFY(AppDriver::allRowTexts(app.find("sitesList"), "site").contains(QStringLiteral("Login test marsh")));
    }
};

TARVELO_UI_TEST_MAIN(TestFormScreens)
#include "tst_formscreens.moc"

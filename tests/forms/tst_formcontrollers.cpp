// The rules of the two form screens, driven through their controllers without a window against
// the reference server process: each state of the submission, the moment the form closes for
// each sharing switch and token, the login detour, and answers after the form has gone.
#include "forms/FormsFixture.h"

#include "flows/Outbox.h"
#include "model/proxy/CurrentProxy.h"
#include "model/proxy/FBProxy.h"
#include "views/AddInfoController.h"
#include "views/AddSiteController.h"

#include "localstore/LocalSharedStore.h"
#include "remoting/RequestTimeouts.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QSignalSpy>

using namespace formsfixture;
using model::proxy::CountriesProxy;
using model::proxy::CurrentProxy;
using model::proxy::FBProxy;
using model::proxy::UserProxy;

namespace {

// One form's controller as the screen holds it, with what it asked the screen to do.
class Form
{
public:
    // "site": the Add site form for the first country; "info": the Add information form for
    // the first country's first site.
    Form(const QString &kind, const QString &marker) : m_site(kind == QLatin1String("site")), m_marker(marker)
    {
        const CountryTree tree = CountriesProxy::Countries();
        CurrentProxy::setCountryIndex(0);
        CurrentProxy::setSiteIndex(0);
        if (m_site) {
            auto *c = new views::AddSiteController;
            c->setRecord(QVariant::fromValue(tree->isEmpty() ? CountriesPtr() : tree->at(0)));
            m_controller.reset(c);
        } else {
            auto *c = new views::AddInfoController;
            m_record = tree->isEmpty() ? SitesPtr() : tree->at(0)->sites()->at(0);
            c->setRecord(QVariant::fromValue(m_record));
            m_controller.reset(c);
        }
        m_controller->setupLayout();
        QObject::connect(m_controller.get(), &views::FormController::popRequested, [this] {
            log << QStringLiteral("pop");
            listedAtPop = listed();
            busyAtPop = m_controller->busy();
        });
        QObject::connect(m_controller.get(), &views::FormController::loginRequested,
                         [this] { log << QStringLiteral("login"); });
        m_controller->screenActivated();
    }

    [[nodiscard]] views::FormController *controller() const { return m_controller.get(); }
    // The screen goes: the controller with it.
    void leave() { m_controller.reset(); }

    // Every input filled, by field name; the site's name or the sighting carries the marker.
    [[nodiscard]] QMap<QString, QString> inputs() const
    {
        if (m_site)
            return {{"nameTxt", m_marker},         {"dateTxt", "23 Dec 2026"},   {"observationTxt", "Cranes over the marsh"},
                    {"descriptionTxt", "Reed beds"}, {"locationTxt", "Near the dam"}, {"authorTxt", "Tester"}};
        return {{"dateTxt", "23 Dec 2026"}, {"observationTxt", m_marker}, {"authorTxt", "Tester"}};
    }
    // The entry of the form's draft in the offline store.
    [[nodiscard]] QString draftEntry() const
    {
        return m_site ? model::FormDraft::siteFormEntry()
                      : model::FormDraft::informationFormEntry(m_record ? m_record->index().toString() : QString());
    }
    // The add button with every input filled.
    bool submit()
    {
        const QMap<QString, QString> in = inputs();
        if (m_site)
            return static_cast<views::AddSiteController *>(m_controller.get())
                ->SubmitSite(in["nameTxt"], in["dateTxt"], in["observationTxt"], in["descriptionTxt"], in["locationTxt"],
                             in["authorTxt"]);
        return static_cast<views::AddInfoController *>(m_controller.get())
            ->SubmitComment(in["dateTxt"], in["observationTxt"], in["authorTxt"]);
    }

    // How often the entry is in the stored tree.
    [[nodiscard]] int timesListed() const
    {
        return m_site ? sitesNamed(0, m_marker) : commentsSaying(m_record ? m_record->index() : Text(), m_marker);
    }
    [[nodiscard]] bool listed() const { return timesListed() > 0; }

    QStringList log;
    bool listedAtPop = false;
    bool busyAtPop = false;

private:
    bool m_site;
    QString m_marker;
    SitesPtr m_record;
    std::unique_ptr<views::FormController> m_controller;
};

int g_entries = 0;
QString marker(const char *what) { return QStringLiteral("%1 %2 #%3").arg(what, QTest::currentDataTag()).arg(++g_entries); }

} // namespace

class TestFormControllers : public QObject
{
    Q_OBJECT

public:
    explicit TestFormControllers(TestHome &home) : m_home(home) {}

private:
    TestHome &m_home;
    ServerProcess m_server;
    QString m_session;
    QString m_token; // a user token of the sandbox

    // The posts the sandbox received since `before` of them, sorted, with each message as the
    // summary in FBProxy composes it for that feed.
    QStringList postsSince(int before)
    {
        return posts(m_server).mid(before);
    }
    // The texts written out from the inputs Form fills in, for the form's entry.
    static QStringList expectedPosts(const QString &form, const QString &entry, const QStringList &feeds)
    {
        const QString date = QStringLiteral("23 Dec 2026");
        const QString location = QStringLiteral("Near the dam");
        QStringList out;
        for (const QString &feed : feeds) {
            const bool page = feed.startsWith(QLatin1String("page"));
            const QString message = form == QLatin1String("info") ? informationMessage(firstCountryName(), firstSiteName(), date, entry)
                                    : page ? pageSiteMessage(firstCountryName(), location, entry, date)
                                           : ownFeedSiteMessage(firstCountryName(), location, entry, date);
            out << (page ? Page + feed.mid(4) : feed) + QLatin1Char('|') + message;
        }
        out.sort();
        return out;
    }
    static QStringList sorted(QStringList l)
    {
        l.sort();
        return l;
    }

private slots:
    void initTestCase()
    {
        m_session = m_server.addAccount(QStringLiteral("1"));
        QCOMPARE(m_session.size(), 30);
        QVERIFY(startWithSandbox(m_server));
        m_token = sandboxToken(m_server);
        QVERIFY(!m_token.isEmpty());
    }

    void init()
    {
        configure(m_home.path(), m_server, m_session);
        QVERIFY(synchronise());
        setSharing(false, false, std::nullopt);
    }

    void accepted_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("userFeed");
        QTest::addColumn<bool>("pageFeed");
        QTest::addColumn<QString>("token"); // "none", "empty" or "held"
        // "refresh": closes once the refreshed tree is stored; "answer": posts and closes at
        // once; "login": shows the login screen, posts and closes when it becomes active again.
        QTest::addColumn<QString>("closes");
        // The posts the sandbox receives: "me|user" (the user's feed, the user's token),
        // "page|page" (the page's feed, the page's token), "page|user".
        QTest::addColumn<QStringList>("posted");
        const QStringList none;
        const QStringList user{"me|user"};

        QTest::newRow("site, both switches off") << "site" << false << false << "none" << "refresh" << none;
        QTest::newRow("site, both off, token held") << "site" << false << false << "held" << "refresh" << none;
        QTest::newRow("site, own feed, token held") << "site" << true << false << "held" << "answer" << user;
        QTest::newRow("site, page feed only, token held")
            << "site" << false << true << "held" << "answer" << QStringList{"page|page"};
        QTest::newRow("site, both on, token held")
            << "site" << true << true << "held" << "answer" << QStringList{"me|user", "page|page"};
        QTest::newRow("site, own feed, no token") << "site" << true << false << "none" << "login" << user;
        QTest::newRow("site, page feed only, no token")
            << "site" << false << true << "none" << "login" << QStringList{"page|page"};
        QTest::newRow("site, both on, empty token")
            << "site" << true << true << "empty" << "login" << QStringList{"me|user", "page|page"};

        QTest::newRow("info, both switches off") << "info" << false << false << "none" << "refresh" << none;
        QTest::newRow("info, page feed only, token held") << "info" << false << true << "held" << "refresh" << none;
        QTest::newRow("info, page feed only, no token") << "info" << false << true << "none" << "refresh" << none;
        QTest::newRow("info, own feed, token held") << "info" << true << false << "held" << "answer" << user;
        QTest::newRow("info, both on, token held")
            << "info" << true << true << "held" << "answer" << QStringList{"me|user", "page|user"};
        QTest::newRow("info, own feed, no token") << "info" << true << false << "none" << "login" << user;
        QTest::newRow("info, both on, empty token")
            << "info" << true << true << "empty" << "login" << QStringList{"me|user", "page|user"};
    }
    void accepted()
    {
        QFETCH(QString, form);
        QFETCH(bool, userFeed);
        QFETCH(bool, pageFeed);
        QFETCH(QString, token);
        QFETCH(QString, closes);
        QFETCH(QStringList, posted);
        const int postsBefore = int(posts(m_server).size());
        setSharing(userFeed, pageFeed,
                   token == QLatin1String("none") ? std::nullopt
                   : token == QLatin1String("empty") ? std::optional<QString>(QString())
                                                     : std::optional<QString>(m_token));
        const QString entry = marker("accepted");
        Form f(form, entry);
        views::FormController *c = f.controller();
        QVERIFY(c->addEnabled());
        QVERIFY(f.submit());
        QVERIFY(c->busy());
        QVERIFY(!c->addEnabled());

        if (closes == QLatin1String("refresh")) {
            QTRY_VERIFY_WITH_TIMEOUT(!f.log.isEmpty(), 10000);
            QCOMPARE(f.log, QStringList{"pop"});
            // The tree was stored and the busy flag cleared before the form closed.
            QVERIFY(f.listedAtPop);
            QVERIFY(!f.busyAtPop);
        } else if (closes == QLatin1String("answer")) {
            QTRY_VERIFY_WITH_TIMEOUT(!f.log.isEmpty(), 10000);
            QCOMPARE(f.log, QStringList{"pop"});
            QVERIFY(f.busyAtPop);
            // The refresh goes on behind the closed form.
            QTRY_VERIFY_WITH_TIMEOUT(f.listed(), 10000);
            QTRY_VERIFY(!c->busy());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!f.log.isEmpty(), 10000);
            QCOMPARE(f.log, QStringList{"login"});
            QVERIFY(UserProxy::LoggingIn());
            // The refresh answers while the login screen is on top: the form waits.
            QTRY_VERIFY_WITH_TIMEOUT(!c->busy(), 10000);
            QVERIFY(f.listed());
            QCOMPARE(f.log, QStringList{"login"});
            // Back from the login screen, which stored the token it obtained: post and close.
            UserProxy::setToken(m_token);
            c->screenActivated();
            QCOMPARE(f.log, (QStringList{"login", "pop"}));
            QVERIFY(!UserProxy::LoggingIn());
        }
        QVERIFY(!c->errorShown());
        QVERIFY(!c->addEnabled()); // an accepted form never sends again
        QCOMPARE(f.timesListed(), 1);

        const CountryTree tree = CountriesProxy::Countries();
        if (form == QLatin1String("site")) {
            QCOMPARE(FBProxy::Site().site, std::optional<QString>(entry));
            QCOMPARE(FBProxy::Site().comment, std::optional<QString>(QStringLiteral("Cranes over the marsh")));
            QCOMPARE(FBProxy::Site().country, std::optional<QString>(tree->at(0)->country().toString()));
        } else {
            QCOMPARE(FBProxy::Info().info, std::optional<QString>(entry));
            QCOMPARE(FBProxy::Info().location, std::optional<QString>(tree->at(0)->sites()->at(0)->site().toString()));
            QCOMPARE(FBProxy::Info().country, std::optional<QString>(tree->at(0)->country().toString()));
        }
        // What was posted, on which feed with which token, and nothing else (the posts, if any,
        // went out before the refreshed tree arrived).
        QTRY_COMPARE_WITH_TIMEOUT(postsSince(postsBefore).size(), posted.size(), 10000);
        QCOMPARE(sorted(postsSince(postsBefore)), expectedPosts(form, entry, posted));
    }

    // The outcomes that end the call without an accepted entry.
    void notAccepted_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("errorShown");
        for (const char *form : {"site", "info"}) {
            QTest::addRow("%s, refused session", form) << form << "refused" << true << false;
            QTest::addRow("%s, null answer", form) << form << "null" << false << false;
            QTest::addRow("%s, failure answer", form) << form << "fault" << true << false;
        }
    }

    // A call that gets no answer (the server stopped, or silent past the call's time limit)
    // refuses nothing: the error shows, the entry waits in the outbox, and a new press sends
    // that same entry again rather than a second one.
    void unansweredEntryIsKept_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("outcome");
        for (const char *form : {"site", "info"}) {
            QTest::addRow("%s, server stopped", form) << form << "stopped";
            QTest::addRow("%s, silent gateway", form) << form << "silent";
        }
    }
    void unansweredEntryIsKept()
    {
        QFETCH(QString, form);
        QFETCH(QString, outcome);
        HttpFixture gateway;
        ServerProcess stopped;
        const auto restoreLimit = qScopeGuard([] { RequestTimeouts::setLimit(RequestTimeouts::Kind::Call, {}); });
        if (outcome == QLatin1String("silent")) {
            RequestTimeouts::setLimit(RequestTimeouts::Kind::Call, std::chrono::milliseconds(300));
            gateway.respond(HttpFixture::Response{200, {}, "application/x-amf", true, HttpFixture::Ending::Never});
            configure(m_home.path(), QUrl(gateway.baseUrl() + "/gateway.php"), m_server.url(QString()), m_session,
                      m_server.url(QString()));
        } else {
            QVERIFY(stopped.start());
            configure(m_home.path(), stopped, m_session);
            QCOMPARE(stopped.stop(), 0);
        }
        const std::size_t before = flows::Outbox::instance().entries().size();
        const QString entry = marker("kept");
        Form f(form, entry);
        views::FormController *c = f.controller();
        QVERIFY(f.submit());
        QTRY_VERIFY_WITH_TIMEOUT(c->addEnabled(), 10000);
        QVERIFY(c->errorShown());
        std::vector<flows::OutboxEntry> entries = flows::Outbox::instance().entries();
        QCOMPARE(entries.size(), before + 1);
        QCOMPARE(entries.back().state, flows::OutboxEntry::State::Waiting);
        QCOMPARE(entries.back().clientId, c->keptClientId());
        QVERIFY(f.submit());
        QTRY_VERIFY_WITH_TIMEOUT(c->addEnabled(), 10000);
        entries = flows::Outbox::instance().entries();
        QCOMPARE(entries.size(), before + 1);
        QCOMPARE(entries.back().clientId, c->keptClientId());
        // Given up here, so later tests start from an empty outbox.
        flows::Outbox::instance().remove(entries.back().clientId);
    }
    void notAccepted()
    {
        QFETCH(QString, form);
        QFETCH(QString, outcome);
        QFETCH(bool, busy);
        QFETCH(bool, errorShown);
        setSharing(true, true, m_token);
        const int postsBefore = int(posts(m_server).size());
        HttpFixture gateway;
        ServerProcess stopped;
        const auto restoreLimit = qScopeGuard([] { RequestTimeouts::setLimit(RequestTimeouts::Kind::Call, {}); });
        if (outcome == QLatin1String("silent")) {
            RequestTimeouts::setLimit(RequestTimeouts::Kind::Call, std::chrono::milliseconds(300));
            gateway.respond(HttpFixture::Response{200, {}, "application/x-amf", true, HttpFixture::Ending::Never});
            configure(m_home.path(), QUrl(gateway.baseUrl() + "/gateway.php"), m_server.url(QString()), m_session,
                      m_server.url(QString()));
        } else if (outcome == QLatin1String("refused")) {
            configure(m_home.path(), m_server, QStringLiteral("ffffffffffffffffffffffffffffff"));
        } else if (outcome == QLatin1String("stopped")) {
            QVERIFY(stopped.start());
            configure(m_home.path(), stopped, m_session);
            QCOMPARE(stopped.stop(), 0);
        } else {
            const bool fault = outcome == QLatin1String("fault");
            gateway.respond([fault](const HttpFixture::Request &r) {
                return gatewayAnswer(r, fault ? amf::makeFaultObject("Server.Error", "broken") : amf::Value::null(), fault);
            });
            configure(m_home.path(), QUrl(gateway.baseUrl() + "/gateway.php"), m_server.url(QString()), m_session,
                      m_server.url(QString()));
        }
        const QString entry = marker("refused");
        Form f(form, entry);
        views::FormController *c = f.controller();
        QVERIFY(f.submit());
        QVERIFY(!f.submit()); // no second call while the first waits
        // The call has ended once the add button takes a press again.
        QTRY_VERIFY_WITH_TIMEOUT(c->addEnabled(), 10000);
        QCOMPARE(c->busy(), busy);
        QCOMPARE(c->errorShown(), errorShown);
        QCOMPARE(c->contentOpacity(), errorShown ? 0.1 : 1.0);
        QTest::qWait(100);
        QVERIFY(f.log.isEmpty());
        QVERIFY(!UserProxy::LoggingIn());

        // A new press sends a new call; a message shown stays (only an edit takes it away).
        QVERIFY(f.submit());
        QVERIFY(c->busy());
        QCOMPARE(c->errorShown(), errorShown);
        QCOMPARE(c->contentOpacity(), errorShown ? 0.1 : 1.0);
        QTRY_VERIFY_WITH_TIMEOUT(c->addEnabled(), 10000);
        configure(m_home.path(), m_server, m_session);
        QVERIFY(synchronise());
        QCOMPARE(f.timesListed(), 0);
        QCOMPARE(postsSince(postsBefore), QStringList());
    }

    // Once the gateway has accepted, the draft of what was sent is gone, on the device too, also
    // when the screen went before the answer; text typed after the press is kept.
    void draftAfterAcceptance_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("after"); // what happens between the press and the answer
        for (const char *form : {"site", "info"}) {
            QTest::addRow("%s, answered on the form: gone", form) << form << "";
            QTest::addRow("%s, the screen left before the answer: gone", form) << form << "leave";
            QTest::addRow("%s, edited after the press: kept", form) << form << "edit";
        }
    }
    void draftAfterAcceptance()
    {
        QFETCH(QString, form);
        QFETCH(QString, after);
        Form f(form, marker("draft"));
        const QString entry = f.draftEntry();
        QMap<QString, QString> typed = f.inputs();
        // As the screen reports the user's typing, field by field.
        for (auto it = typed.begin(); it != typed.end(); ++it)
            f.controller()->fieldEdited(it.key(), it.value());
        QCOMPARE(model::FormDraft(entry).texts(), typed);
        QVERIFY(f.submit());
        if (after == QLatin1String("edit")) {
            typed.insert(QStringLiteral("authorTxt"), QStringLiteral("Tester and Jo"));
            f.controller()->fieldEdited(QStringLiteral("authorTxt"), QStringLiteral("Tester and Jo"));
        } else if (after == QLatin1String("leave")) {
            f.leave();
        }
        QTRY_VERIFY_WITH_TIMEOUT(f.listed(), 10000);
        const QMap<QString, QString> expected = after == QLatin1String("edit") ? typed : QMap<QString, QString>();
        QCOMPARE(model::FormDraft(entry).texts(), expected);
        // What the next start finds.
        platform::LocalSharedStore::closeAll();
        QCOMPARE(model::FormDraft(entry).texts(), expected);
        f.leave();
        model::FormDraft(entry).forget();
    }

    // The user leaves with the back button before the answer: the entry is created all the
    // same, so the refreshed tree is stored; it is posted only with a token in hand, as there
    // is no form left to return to from a login.
    void answerAfterTheFormWasLeft_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("share");
        QTest::addColumn<bool>("token");
        for (const char *form : {"site", "info"}) {
            QTest::addRow("%s, not sharing", form) << form << false << false;
            QTest::addRow("%s, sharing with a token", form) << form << true << true;
            QTest::addRow("%s, sharing without a token", form) << form << true << false;
        }
    }
    void answerAfterTheFormWasLeft()
    {
        QFETCH(QString, form);
        QFETCH(bool, share);
        QFETCH(bool, token);
        setSharing(share, share, token ? std::optional<QString>(m_token) : std::nullopt);
        const int postsBefore = int(posts(m_server).size());
        const QString entry = marker("left");
        Form f(form, entry);
        QVERIFY(f.submit());
        f.leave();
        QTRY_VERIFY_WITH_TIMEOUT(f.listed(), 10000);
        QCOMPARE(f.timesListed(), 1);
        // No login screen is pushed for a form that is gone.
        QVERIFY(!UserProxy::LoggingIn());
        QVERIFY(f.log.isEmpty());
        const QStringList feeds = !token ? QStringList()
                                  : form == QLatin1String("site") ? QStringList{"me|user", "page|page"}
                                                                  : QStringList{"me|user", "page|user"};
        QTRY_COMPARE_WITH_TIMEOUT(postsSince(postsBefore).size(), feeds.size(), 10000);
        QCOMPARE(sorted(postsSince(postsBefore)), expectedPosts(form, entry, feeds));
    }

    void layoutByProfile_data()
    {
        QTest::addColumn<double>("dpi");
        QTest::addColumn<QString>("device");
        QTest::addColumn<double>("itemScaler");
        QTest::addColumn<double>("btnScale");
        QTest::newRow("320 dpi") << 320.0 << "mobile" << 1.0 << 1.0;
        QTest::newRow("240 dpi") << 240.0 << "mobile" << 1.0 << 0.75;
        QTest::newRow("tablet") << 160.0 << "tablet" << 1.0 << 1.0;
        QTest::newRow("playbook") << 160.0 << "playbook" << 1.0 << 1.0;
        QTest::newRow("phone") << 160.0 << "mobile" << 0.5 << 0.5;
    }
    void layoutByProfile()
    {
        QFETCH(double, dpi);
        QFETCH(QString, device);
        views::AddSiteController site;
        views::AddInfoController info;
        for (views::ScreenController *c : {static_cast<views::ScreenController *>(&site),
                                           static_cast<views::ScreenController *>(&info)}) {
            c->setAppDPI(dpi);
            c->setDevice(device);
            c->setupLayout();
        }
        QTEST(site.itemScaler(), "itemScaler");
        QTEST(info.itemScaler(), "itemScaler");
        QTEST(info.btnScale(), "btnScale");
        QCOMPARE(info.title(), QStringLiteral("AddInfo"));
    }
};

int main(int argc, char **argv)
{
    TestHome home;
    QCoreApplication app(argc, argv);
    TestFormControllers test(home);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_formcontrollers.moc"

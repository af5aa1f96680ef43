// What a user types into the two forms outlives the form: inside the app's own Main.qml,
// offscreen, against the reference server process, the text is there again after Back,
// another tab or a restart, on the device while the form is still open, until the gateway
// accepts it or the user discards it. An error shown after a failed call goes at the next edit.
#include "forms/AppDriver.h"
#include "forms/FormsFixture.h"
#include "shell/UiTestEnvironment.h"

#include "localstore/LocalSharedStore.h"

#include <QAccessibleActionInterface>
#include <QGuiApplication>

using namespace formsfixture;
using model::FormDraft;

namespace {

using Texts = QMap<QString, QString>;

QStringList fieldsOf(const QString &form)
{
    if (form == QLatin1String("AddSite"))
        return {"nameTxt", "dateTxt", "observationTxt", "descriptionTxt", "locationTxt", "authorTxt"};
    return {"dateTxt", "observationTxt", "authorTxt"};
}

platform::LocalSharedStore &offlineStore()
{
    return platform::LocalSharedStore::open(model::GlobalSettings::ApplicationID());
}

// The draft as the device holds it, read as another program would; nothing when there is none.
std::optional<Texts> onDevice(const QString &entry)
{
    const std::optional<QByteArray> bytes = TestHome::storedEntry(offlineStore().filePath(), entry);
    if (!bytes)
        return std::nullopt;
    Texts texts;
    const QJsonObject o = QJsonDocument::fromJson(*bytes).object();
    for (auto it = o.begin(); it != o.end(); ++it)
        texts.insert(it.key(), it.value().toString());
    return texts;
}

int g_sites = 0;

} // namespace

class TestFormDrafts : public QObject
{
    Q_OBJECT

public:
    explicit TestFormDrafts(UiTestEnvironment &env) : m_env(env) {}

private:
    UiTestEnvironment &m_env;
    ServerProcess m_server;
    QString m_session;
    std::unique_ptr<AppDriver> m_app;

    bool startApp()
    {
        m_app = std::make_unique<AppDriver>();
        return m_app->start();
    }
    // The app closed and started again: the offline store is read off the device anew.
    bool restart()
    {
        m_app.reset();
        platform::LocalSharedStore::closeAll();
        return startApp();
    }
    // The form opened from its screen: Add site from the first country's sites, Add
    // information from a site of it (the first unless told).
    bool open(const QString &form, int site = 0)
    {
        if (form == QLatin1String("AddSite"))
            return m_app->openAddSite();
        if (!m_app->openSites())
            return false;
        if (!m_app->tapRow("sitesList", site) || !m_app->shows("LatestInfo"))
            return false;
        m_app->click(m_app->find("addInfoButton"));
        return m_app->shows("AddInfo");
    }
    // Back from the form to the Countries tab's root, as the back buttons do.
    bool leaveToCountries()
    {
        while (m_app->main().depth(1) > 1) {
            m_app->main().pop(1);
            if (!m_app->settle())
                return false;
        }
        return true;
    }
    QString entryOf(const QString &form, int site = 0) const
    {
        if (form == QLatin1String("AddSite"))
            return FormDraft::siteFormEntry();
        return FormDraft::informationFormEntry(
            model::proxy::CountriesProxy::Countries()->at(0)->sites()->at(site)->index().toString());
    }
    // Types into every field of the open form by keyboard, from a tap into the first to Tab
    // through the rest (which keeps each in view), the observations over two lines; tells what
    // each field then holds. The focus stays in the last field.
    Texts typeEveryField(const QString &form)
    {
        Texts typed;
        const QStringList fields = fieldsOf(form);
        m_app->click(m_app->input(fields.first().toLatin1().constData()));
        for (const QString &field : fields) {
            if (field != fields.first())
                m_app->key(Qt::Key_Tab);
            if (field == QLatin1String("observationTxt")) {
                m_app->type("Cranes");
                m_app->key(Qt::Key_Return);
                m_app->type("Storks");
                typed.insert(field, QStringLiteral("Cranes\nStorks"));
            } else {
                const QString text = field == QLatin1String("nameTxt")
                                         ? QStringLiteral("Draft marsh %1").arg(++g_sites)
                                         : field.chopped(3) + QStringLiteral(" typed");
                m_app->type(text.toLatin1());
                typed.insert(field, text);
            }
        }
        return typed;
    }
    // Scrolls the form so the item shows, as a finger would.
    void reveal(QQuickItem *item) const
    {
        QObject *panel = m_app->top()->property("panel").value<QObject *>();
        QMetaObject::invokeMethod(panel, "ensureVisible", Q_ARG(QVariant, QVariant::fromValue<QObject *>(item)),
                                  Q_ARG(QVariant, QVariant()));
    }
    // What the open form's fields show, empty ones left out.
    Texts shown(const QString &form) const
    {
        Texts texts;
        for (const QString &field : fieldsOf(form)) {
            const QString text = m_app->input(field.toLatin1().constData())->property("text").toString();
            if (!text.isEmpty())
                texts.insert(field, text);
        }
        return texts;
    }
    QQuickItem *discardButton() const { return m_app->find("discardButton"); }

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
        forgetDrafts();
        QVERIFY(startApp());
        QCOMPARE(m_app->main().startup()->property("status").toString(), QStringLiteral("answered"));
    }
    void cleanup() { m_app.reset(); }

    // The text typed is on the device a moment later while the form stays open, so a killed
    // app keeps it; it is there again however the user left the form, and after a restart.
    void keptWhenTheFormIsLeft_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("leave");
        for (const char *form : {"AddSite", "AddInfo"}) {
            QTest::addRow("%s, Back", form) << form << "back";
            QTest::addRow("%s, another tab", form) << form << "tab";
            QTest::addRow("%s, the app closed on the form", form) << form << "close";
        }
    }
    void keptWhenTheFormIsLeft()
    {
        QFETCH(QString, form);
        QFETCH(QString, leave);
        QVERIFY(open(form));
        const QString entry = entryOf(form);
        const Texts typed = typeEveryField(form);
        QTRY_COMPARE(onDevice(entry), std::optional<Texts>(typed));

        if (leave == QLatin1String("back")) {
            m_app->click(m_app->find("backButton"));
            QVERIFY(m_app->shows(form == QLatin1String("AddSite") ? "Sites" : "LatestInfo"));
            QVERIFY(leaveToCountries());
            QVERIFY(open(form));
            QCOMPARE(shown(form), typed);
        } else if (leave == QLatin1String("tab")) {
            QQuickItem *screen = m_app->top();
            m_app->main().selectTab(3);
            QTRY_VERIFY(m_app->main().top(3));
            m_app->main().selectTab(1);
            QCOMPARE(m_app->top(), screen);
            QCOMPARE(shown(form), typed);
        }
        QVERIFY(restart());
        QVERIFY(open(form));
        QCOMPARE(shown(form), typed);
        QVERIFY(discardButton()->isEnabled());
    }

    // Leaving the form for another tab, or closing the app on it, writes the last keystrokes
    // at once rather than a moment later.
    void lastKeystrokesWrittenOnLeaving_data()
    {
        QTest::addColumn<QString>("leave");
        QTest::newRow("another tab") << "tab";
        QTest::newRow("the app closed") << "close";
    }
    void lastKeystrokesWrittenOnLeaving()
    {
        QFETCH(QString, leave);
        QVERIFY(open(QStringLiteral("AddSite")));
        m_app->click(m_app->input("nameTxt"));
        m_app->type("Salinas");
        QTRY_COMPARE(onDevice(FormDraft::siteFormEntry()), std::optional<Texts>(Texts{{"nameTxt", "Salinas"}}));
        // Typed while the event loop does not run: the delayed write cannot have come yet.
        m_app->type(" de Cabo");
        if (leave == QLatin1String("tab"))
            m_app->main().selectTab(0);
        else
            m_app.reset();
        QCOMPARE(onDevice(FormDraft::siteFormEntry()), std::optional<Texts>(Texts{{"nameTxt", "Salinas de Cabo"}}));
    }

    // Each site has its own sighting draft.
    void informationDraftPerSite()
    {
        QVERIFY(m_app->openSites());
        QVERIFY(m_app->find("sitesList")->property("count").toInt() >= 2);
        QVERIFY(leaveToCountries());
        QVERIFY(open(QStringLiteral("AddInfo"), 0));
        m_app->click(m_app->input("dateTxt"));
        m_app->key(Qt::Key_Tab);
        m_app->type("Bee-eaters");
        QVERIFY(leaveToCountries());

        QVERIFY(open(QStringLiteral("AddInfo"), 1));
        QCOMPARE(shown(QStringLiteral("AddInfo")), Texts());
        QVERIFY(!discardButton()->isEnabled());
        m_app->click(m_app->input("dateTxt"));
        m_app->key(Qt::Key_Tab);
        m_app->key(Qt::Key_Tab);
        m_app->type("Jo");
        QVERIFY(leaveToCountries());

        QVERIFY(open(QStringLiteral("AddInfo"), 0));
        QCOMPARE(shown(QStringLiteral("AddInfo")), (Texts{{"observationTxt", "Bee-eaters"}}));
        QVERIFY(leaveToCountries());
        QVERIFY(open(QStringLiteral("AddInfo"), 1));
        QCOMPARE(shown(QStringLiteral("AddInfo")), (Texts{{"authorTxt", "Jo"}}));
    }

    // Sent and accepted, the draft is gone: the form opens empty, also after a restart. Sent
    // and refused, it stays.
    void afterSending_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("accepted");
        for (const char *form : {"AddSite", "AddInfo"}) {
            QTest::addRow("%s, accepted: gone", form) << form << true;
            QTest::addRow("%s, refused: kept", form) << form << false;
        }
    }
    void afterSending()
    {
        QFETCH(QString, form);
        QFETCH(bool, accepted);
        if (!accepted)
            configure(m_env.path(), m_server, QStringLiteral("ffffffffffffffffffffffffffffff"));
        QVERIFY(open(form));
        const QString entry = entryOf(form);
        const Texts typed = typeEveryField(form);
        QQuickItem *add = m_app->find(form == QLatin1String("AddSite") ? "addButton" : "addBtn");
        m_app->click(add);
        if (accepted) {
            QVERIFY(m_app->shows(form == QLatin1String("AddSite") ? "Sites" : "LatestInfo"));
            QVERIFY(!onDevice(entry));
        } else {
            // The refusal answered: the add button takes a press again.
            QTRY_VERIFY_WITH_TIMEOUT(add->isEnabled(), 10000);
            QTRY_COMPARE(onDevice(entry), std::optional<Texts>(typed));
        }
        configure(m_env.path(), m_server, m_session);
        QVERIFY(leaveToCountries());
        QVERIFY(open(form));
        QCOMPARE(shown(form), accepted ? Texts() : typed);
        QCOMPARE(discardButton()->isEnabled(), !accepted);
        QVERIFY(restart());
        QVERIFY(open(form));
        QCOMPARE(shown(form), accepted ? Texts() : typed);
    }

    // Discard, however it is pressed, empties the fields and the draft, on the device too. It
    // takes no press while there is nothing to discard.
    void discard_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("press");
        for (const char *form : {"AddSite", "AddInfo"}) {
            QTest::addRow("%s, a tap", form) << form << "tap";
            QTest::addRow("%s, a screen reader's press", form) << form << "action";
            QTest::addRow("%s, Tab from the last field, then Space", form) << form << "Space";
            QTest::addRow("%s, Tab from the last field, then Return", form) << form << "Return";
        }
    }
    void discard()
    {
        QFETCH(QString, form);
        QFETCH(QString, press);
        QVERIFY(open(form));
        QQuickItem *discard = discardButton();
        QAccessibleInterface *access = QAccessible::queryAccessibleInterface(discard);
        QVERIFY(access);
        QCOMPARE(access->role(), QAccessible::Button);
        QCOMPARE(access->text(QAccessible::Name), QStringLiteral("Discard"));
        QVERIFY(access->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        QVERIFY(!discard->isEnabled());

        const QString entry = entryOf(form);
        const Texts typed = typeEveryField(form);
        QVERIFY(discard->isEnabled());
        QTRY_COMPARE(onDevice(entry), std::optional<Texts>(typed));
        if (press == QLatin1String("tap")) {
            reveal(discard);
            m_app->click(discard);
        } else if (press == QLatin1String("action")) {
            access->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        } else {
            // The last field typed in is the author's; on the information form the add button
            // beside Discard comes first.
            m_app->key(Qt::Key_Tab);
            if (form == QLatin1String("AddInfo")) {
                QCOMPARE(m_app->focused(), m_app->find("addBtn"));
                m_app->key(Qt::Key_Tab);
            }
            QCOMPARE(m_app->focused(), discard);
            m_app->key(press == QLatin1String("Space") ? Qt::Key_Space : Qt::Key_Return);
            // The keyboard goes on from the first field.
            QCOMPARE(m_app->focused(), m_app->input(fieldsOf(form).first().toLatin1().constData()));
        }
        QCOMPARE(shown(form), Texts());
        QVERIFY(!onDevice(entry));
        QVERIFY(!discard->isEnabled());
        QCOMPARE(m_app->top()->objectName(), form);

        QVERIFY(restart());
        QVERIFY(open(form));
        QCOMPARE(shown(form), Texts());
    }

    // Bytes stored for a draft that are not one leave the form empty, or keep what in them is
    // a text of one of its fields; the next keystroke writes a sound draft over them.
    void unreadableDraft_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Texts>("opensWith");
        QTest::newRow("cut off") << QByteArray("{\"nameTxt\": \"Half") << Texts();
        QTest::newRow("a list") << QByteArray(R"(["nameTxt", "Marsh"])") << Texts();
        QTest::newRow("no bytes") << QByteArray("") << Texts();
        QTest::newRow("a number for a text") << QByteArray(R"({"nameTxt": 7, "dateTxt": "1 May"})")
                                             << Texts{{"dateTxt", "1 May"}};
        QTest::newRow("a field the form has not") << QByteArray(R"({"colourTxt": "red", "authorTxt": "Jo"})")
                                                  << Texts{{"authorTxt", "Jo"}};
    }
    void unreadableDraft()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Texts, opensWith);
        m_app.reset();
        offlineStore().set(FormDraft::siteFormEntry(), {}, bytes.toStdString());
        QVERIFY(offlineStore().flush());
        QVERIFY(restart());
        QVERIFY(open(QStringLiteral("AddSite")));
        QCOMPARE(shown(QStringLiteral("AddSite")), opensWith);

        m_app->click(m_app->input("nameTxt"));
        m_app->type("Salinas");
        Texts expected = opensWith;
        expected.insert(QStringLiteral("nameTxt"), QStringLiteral("Salinas"));
        QTRY_COMPARE(onDevice(FormDraft::siteFormEntry()), std::optional<Texts>(expected));
    }

    // After a call that did not get through, the error message over the faded form goes as
    // soon as a field is edited (or emptied by Discard); the next failed call shows it again.
    void errorGoesAtTheNextEdit_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("edit");
        for (const char *form : {"AddSite", "AddInfo"}) {
            QTest::addRow("%s, a letter typed", form) << form << "type";
            QTest::addRow("%s, a letter deleted", form) << form << "delete";
            QTest::addRow("%s, Discard", form) << form << "discard";
        }
    }
    void errorGoesAtTheNextEdit()
    {
        QFETCH(QString, form);
        QFETCH(QString, edit);
        ServerProcess stopped;
        QVERIFY(stopped.start());
        configure(m_env.path(), stopped, m_session);
        QCOMPARE(stopped.stop(), 0);
        QVERIFY(open(form));
        // The first field, which shows at the top of the form.
        const QByteArray first = fieldsOf(form).first().toLatin1();
        m_app->click(m_app->input(first.constData()));
        m_app->type("Jo");
        QQuickItem *add = m_app->find(form == QLatin1String("AddSite") ? "addButton" : "addBtn");
        QQuickItem *message = m_app->find("errorMessage");
        QQuickItem *content = m_app->find("formContent");

        m_app->click(add);
        QTRY_VERIFY_WITH_TIMEOUT(message->isVisible(), 10000);
        QCOMPARE(content->opacity(), 0.1);
        // A tap into a field is no edit: the message stays.
        m_app->click(m_app->input(first.constData()));
        QCOMPARE(m_app->focused(), m_app->input(first.constData()));
        QVERIFY(message->isVisible());
        if (edit == QLatin1String("type")) {
            m_app->type("e");
        } else if (edit == QLatin1String("delete")) {
            m_app->key(Qt::Key_End);
            m_app->key(Qt::Key_Backspace);
        } else {
            reveal(discardButton());
            m_app->click(discardButton());
        }
        QVERIFY(!message->isVisible());
        QCOMPARE(content->opacity(), 1.0);
        QCOMPARE(m_app->top()->objectName(), form);
        Texts left;
        if (edit != QLatin1String("discard"))
            left.insert(QString::fromLatin1(first), edit == QLatin1String("type") ? QStringLiteral("Joe") : QStringLiteral("J"));
        QCOMPARE(shown(form), left);

        m_app->click(add);
        QTRY_VERIFY_WITH_TIMEOUT(message->isVisible(), 10000);
        QCOMPARE(content->opacity(), 0.1);
    }
};

TARVELO_UI_TEST_MAIN(TestFormDrafts)
#include "tst_formdrafts.moc"

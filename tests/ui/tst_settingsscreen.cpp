// The Settings screen driven as QML offscreen: the three switches and the preferences they
// set, the caption taps, keyboard and screen reader use, the version and the item scale per
// profile, the switches as they were left when the user comes back to the tab or starts the
// app again, and stored preferences that cannot be read.
#include "BuildInfo.h"
#include "ui/ScreenHarness.h"

#include "model/GlobalSettings.h"
#include "model/proxy/UserProxy.h"
#include "shell/MainHarness.h"
#include "shell/UiTestEnvironment.h"

#include "localstore/LocalSharedStore.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QtTest>

using model::proxy::UserProxy;

namespace {

// The session's three sharing values, in the order fbCheck, autoAddCheck, autoAddBirderCheck.
QList<bool> sharingValues()
{
    return {UserProxy::RetainInfo(), UserProxy::AddToStream(), UserProxy::AddBirderStream()};
}

// One row per switch, with the three values after one tap on it.
void addSwitchRows()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<bool>>("afterOneTap");

    QTest::newRow("fbCheck keeps the Facebook information") << "fbCheck" << QList<bool>{false, true, true};
    QTest::newRow("autoAddCheck posts to the user's feed") << "autoAddCheck" << QList<bool>{true, false, true};
    QTest::newRow("autoAddBirderCheck posts to the page") << "autoAddBirderCheck" << QList<bool>{true, true, false};
}

platform::LocalSharedStore &offlineStore()
{
    return platform::LocalSharedStore::open(model::GlobalSettings::ApplicationID());
}

} // namespace

class TestSettingsScreen : public QObject
{
    Q_OBJECT

public:
    explicit TestSettingsScreen(UiTestEnvironment &) {}

private slots:
    void init();
    void cleanup();

    void eachNameSetsItsValue_data();
    void eachNameSetsItsValue();
    void captionTapTakesTheFocus();
    void keyboardAndScreenReader();
    void versionAndScale_data();
    void versionAndScale();
    void switchesKeptAcrossTabs();
    void choicesHoldAcrossRestarts_data();
    void choicesHoldAcrossRestarts();
    void storedChoices_data();
    void storedChoices();

private:
    QQuickItem *box(const char *name) const { return ScreenHarness::item(m_screen, QString::fromLatin1(name)); }
    QList<bool> switchesShown() const
    {
        QList<bool> shown;
        for (const char *name : {"fbCheck", "autoAddCheck", "autoAddBirderCheck"})
            shown << (box(name)->state() == QLatin1String("Selected"));
        return shown;
    }
    // The app closed and started again: the offline store is read off the device anew, and
    // the screen made anew.
    void restart()
    {
        m_screen = nullptr;
        m_harness.reset();
        platform::LocalSharedStore::closeAll();
        m_harness = std::make_unique<ScreenHarness>(phoneFacts());
        m_screen = m_harness->open(QStringLiteral("Settings"));
        QVERIFY(m_screen);
    }

    std::unique_ptr<ScreenHarness> m_harness;
    QQuickItem *m_screen = nullptr;
};

void TestSettingsScreen::init()
{
    UserProxy::setRetainInfo(true);
    UserProxy::setAddToStream(true);
    UserProxy::setAddBirderStream(true);
    QVERIFY(UserProxy::WriteChoices());
    m_harness = std::make_unique<ScreenHarness>(phoneFacts());
    QVERIFY(QTest::qWaitForWindowExposed(m_harness->window()));
    m_screen = m_harness->open(QStringLiteral("Settings"));
    QVERIFY(m_screen);
}

void TestSettingsScreen::cleanup()
{
    const QStringList warnings = m_harness ? m_harness->warnings() : QStringList();
    m_screen = nullptr;
    m_harness.reset();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

void TestSettingsScreen::eachNameSetsItsValue_data() { addSwitchRows(); }

void TestSettingsScreen::eachNameSetsItsValue()
{
    QFETCH(QString, name);
    QQuickItem *tapped = box(name.toLatin1().constData());
    QVERIFY(tapped);
    for (const char *other : {"fbCheck", "autoAddCheck", "autoAddBirderCheck"})
        QCOMPARE(box(other)->state(), QStringLiteral("Selected"));
    QCOMPARE(sharingValues(), (QList<bool>{true, true, true}));

    m_harness->click(tapped);
    QCOMPARE(tapped->state(), QStringLiteral("Unselected"));
    QTEST(sharingValues(), "afterOneTap");
    for (const char *other : {"fbCheck", "autoAddCheck", "autoAddBirderCheck"})
        if (name != QLatin1String(other))
            QCOMPARE(box(other)->state(), QStringLiteral("Selected"));

    // The second tap puts the switch and its value back.
    m_harness->click(tapped);
    QCOMPARE(tapped->state(), QStringLiteral("Selected"));
    QCOMPARE(sharingValues(), (QList<bool>{true, true, true}));
}

void TestSettingsScreen::captionTapTakesTheFocus()
{
    QQuickItem *autoAdd = box("autoAddCheck");
    autoAdd->forceActiveFocus(Qt::TabFocusReason);
    QVERIFY(autoAdd->hasActiveFocus());
    m_harness->click(box("fbCheckCaption"));
    QVERIFY(!autoAdd->hasActiveFocus());
    QCOMPARE(m_harness->window()->activeFocusItem(), m_screen);
    // A caption is no switch: nothing changed.
    QCOMPARE(box("fbCheck")->state(), QStringLiteral("Selected"));
    QCOMPARE(sharingValues(), (QList<bool>{true, true, true}));
}

void TestSettingsScreen::keyboardAndScreenReader()
{
    QQuickItem *page = box("autoAddBirderCheck");
    QVERIFY(page->activeFocusOnTab());
    QAccessibleInterface *access = QAccessible::queryAccessibleInterface(page);
    QVERIFY(access);
    QCOMPARE(access->role(), QAccessible::CheckBox);
    QVERIFY(access->text(QAccessible::Name).contains(QLatin1String("Facebook page")));
    QVERIFY(access->state().checkable);
    QVERIFY(access->state().checked);

    access->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(page->state(), QStringLiteral("Unselected"));
    QVERIFY(!access->state().checked);
    QVERIFY(!UserProxy::AddBirderStream());

    page->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(m_harness->window(), Qt::Key_Space);
    QCOMPARE(page->state(), QStringLiteral("Selected"));
    QVERIFY(UserProxy::AddBirderStream());
    QTest::keyClick(m_harness->window(), Qt::Key_Return);
    QTest::keyClick(m_harness->window(), Qt::Key_Enter);
    QCOMPARE(page->state(), QStringLiteral("Selected"));
    QVERIFY(UserProxy::AddBirderStream());
}

void TestSettingsScreen::versionAndScale_data()
{
    QTest::addColumn<double>("appDpi");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("scale");

    QTest::newRow("320 dpi") << 320.0 << QSize(640, 960) << 1.0;
    QTest::newRow("240 dpi") << 240.0 << QSize(480, 800) << 1.0;
    QTest::newRow("tablet") << 160.0 << QSize(768, 1024) << 1.0;
    QTest::newRow("playbook") << 160.0 << QSize(600, 1024) << 1.0;
    QTest::newRow("phone, half size") << 160.0 << QSize(320, 480) << 0.5;
}

void TestSettingsScreen::versionAndScale()
{
    QFETCH(double, appDpi);
    QFETCH(QSize, size);
    m_harness = std::make_unique<ScreenHarness>(profileFacts(appDpi, size));
    m_screen = m_harness->open(QStringLiteral("Settings"));
    QTEST(ScreenHarness::item(m_screen, QStringLiteral("content"))->scale(), "scale");
    QQuickItem *version = ScreenHarness::item(m_screen, QStringLiteral("versionLabel"));
    QCOMPARE(version->property("text").toString(), QStringLiteral("Version: ") + QLatin1String(BuildInfo::Version));
    QCOMPARE(QAccessible::queryAccessibleInterface(version)->text(QAccessible::Name), version->property("text").toString());
    // Everything fits on the screen above the foot of the art.
    const auto fits = [&] {
        const QRectF shown = version->mapRectToScene(version->boundingRect());
        return shown.bottom() < size.height() && shown.left() >= 0 && shown.right() <= size.width();
    };
    QTRY_VERIFY(fits());
}

// In the whole app: the Settings and Store screens stay as they were while another tab shows.
void TestSettingsScreen::switchesKeptAcrossTabs()
{
    m_harness.reset();
    MainHarness app;
    QVERIFY(app.window());
    QVERIFY(app.waitForStartup());
    app.selectTab(3);
    QTRY_VERIFY(app.top(3));
    QVERIFY(app.settle(3));
    QQuickItem *settings = app.top(3);
    QCOMPARE(settings->objectName(), QStringLiteral("Settings"));
    QQuickItem *autoAdd = ScreenHarness::item(settings, QStringLiteral("autoAddCheck"));
    QMetaObject::invokeMethod(settings, "checkBoxClickHandler", Q_ARG(QVariant, QVariant::fromValue<QObject *>(autoAdd)));
    QCOMPARE(autoAdd->state(), QStringLiteral("Unselected"));

    app.selectTab(2);
    QTRY_VERIFY(app.top(2));
    QQuickItem *store = app.top(2);
    app.selectTab(1);
    app.selectTab(3);
    QCOMPARE(app.top(3), settings);
    QCOMPARE(autoAdd->state(), QStringLiteral("Unselected"));
    QVERIFY(!UserProxy::AddToStream());
    app.selectTab(2);
    QCOMPARE(app.top(2), store);
    QCOMPARE(app.depth(2), 1);
    QCOMPARE(app.depth(3), 1);
}

// A switch turned off shows off after a restart, and its preference reads off; turned on
// again, it holds on so too. The other two stay on throughout.
void TestSettingsScreen::choicesHoldAcrossRestarts_data() { addSwitchRows(); }

void TestSettingsScreen::choicesHoldAcrossRestarts()
{
    QFETCH(QString, name);
    m_harness->click(box(name.toLatin1().constData()));
    restart();
    QTEST(switchesShown(), "afterOneTap");
    QTEST(sharingValues(), "afterOneTap");

    m_harness->click(box(name.toLatin1().constData()));
    restart();
    QCOMPARE(switchesShown(), (QList<bool>{true, true, true}));
    QCOMPARE(sharingValues(), (QList<bool>{true, true, true}));
}

// What the device holds for the preferences, as the next start reads it: nothing is the first
// run, all on; bytes that are not the preferences count as the first run, value by value.
void TestSettingsScreen::storedChoices_data()
{
    QTest::addColumn<QByteArray>("bytes"); // null: no entry
    QTest::addColumn<QList<bool>>("read");

    const QList<bool> allOn{true, true, true};
    QTest::newRow("nothing stored: the first run") << QByteArray() << allOn;
    QTest::newRow("all three off") << QByteArray(R"({"retainInfo":false,"addToStream":false,"addBirderStream":false})")
                                   << QList<bool>{false, false, false};
    QTest::newRow("cut off") << QByteArray(R"({"addToStream": fal)") << allOn;
    QTest::newRow("no bytes") << QByteArray("") << allOn;
    QTest::newRow("a list") << QByteArray("[false, false, false]") << allOn;
    QTest::newRow("texts and numbers for yes and no")
        << QByteArray(R"({"retainInfo":"false","addToStream":"no","addBirderStream":0})") << allOn;
    QTest::newRow("one value readable, one null, one missing")
        << QByteArray(R"({"addToStream":false,"retainInfo":null})") << QList<bool>{true, false, true};
}

void TestSettingsScreen::storedChoices()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<bool>, read);
    m_screen = nullptr;
    m_harness.reset();
    offlineStore().set(QString::fromLatin1(UserProxy::SettingsEntry), {},
                       bytes.isNull() ? std::nullopt : std::optional<std::string>(bytes.toStdString()));
    QVERIFY(offlineStore().flush());
    restart();
    QCOMPARE(switchesShown(), read);
    QCOMPARE(sharingValues(), read);
    // A tap writes sound preferences over what could not be read.
    m_harness->click(box("autoAddBirderCheck"));
    read[2] = !read[2];
    restart();
    QCOMPARE(switchesShown(), read);
    QCOMPARE(sharingValues(), read);
}

TARVELO_UI_TEST_MAIN(TestSettingsScreen)
#include "tst_settingsscreen.moc"

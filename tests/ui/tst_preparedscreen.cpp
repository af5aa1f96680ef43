// A screen made ahead for the next tap: made only while its screen is idle, at the view's
// size, handed to the view by take(), following the view's size, deleted once popped; an
// incubation stopped when the screen stops being idle. Each case runs with the engine stepping
// the incubation between frames (as in the app) and with no incubation controller (made in one
// go); then the real browsing screens push the screens they made ahead.
#include "core/TestHome.h"
#include "model/proxy/CurrentProxy.h"
#include "ui/ScreenHarness.h"
#include "ui/UiFixture.h"
#include "views/PreparedScreen.h"
#include "views/SitesController.h"

#include <QGuiApplication>
#include <QQmlIncubationController>
#include <QTemporaryDir>
#include <QtTest>

using namespace uifixture;
using model::proxy::CountriesProxy;
using model::proxy::CurrentProxy;

class TestPreparedScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void madeOnlyWhileActive_data() { modes(); }
    void madeOnlyWhileActive();
    void takenPushedFollowsAndGoes_data() { modes(); }
    void takenPushedFollowsAndGoes();
    void inactiveStopsIncubation();
    void brokenSourceGivesNothing();

    void browsingScreensPushWhatTheyMade_data();
    void browsingScreensPushWhatTheyMade();

private:
    static void modes()
    {
        QTest::addColumn<bool>("stepped");
        QTest::newRow("stepped between frames") << true;
        QTest::newRow("no incubation controller") << false;
    }
    void useController(bool stepped)
    {
        if (stepped)
            qmlEngine(m_harness->window())->setIncubationController(m_harness->window()->incubationController());
    }
    [[nodiscard]] QUrl screenUrl(const QString &name) const { return QUrl::fromLocalFile(m_files.filePath(name)); }

    QTemporaryDir m_files;
    std::unique_ptr<ScreenHarness> m_harness;
};

void TestPreparedScreen::initTestCase()
{
    QVERIFY(m_files.isValid());
    QFile screen(m_files.filePath(QStringLiteral("Next.qml")));
    QVERIFY(screen.open(QIODevice::WriteOnly));
    screen.write(R"(import QtQuick
Item {
    objectName: "next"
    property var record
    Text { objectName: "label"; width: parent.width; wrapMode: Text.Wrap; text: "A label laid out at the screen's width" }
}
)");
    // Big enough that its incubation takes several steps.
    QFile big(m_files.filePath(QStringLiteral("Big.qml")));
    QVERIFY(big.open(QIODevice::WriteOnly));
    big.write("import QtQuick\nItem {\n    objectName: \"next\"\n");
    for (int i = 0; i < 4000; ++i)
        big.write("    Rectangle { width: parent.width; height: 2 }\n");
    big.write("}\n");
    big.close();
    QFile broken(m_files.filePath(QStringLiteral("Broken.qml")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("import QtQuick\nItem { width: }\n");
}

void TestPreparedScreen::init()
{
    store(sample());
    CurrentProxy::setCountryIndex(0);
    CurrentProxy::setSiteIndex(0);
    m_harness = std::make_unique<ScreenHarness>(phoneFacts());
    QVERIFY(m_harness->window());
    QVERIFY(QTest::qWaitForWindowExposed(m_harness->window()));
}

void TestPreparedScreen::cleanup()
{
    const QStringList warnings = m_harness ? m_harness->warnings() : QStringList();
    m_harness.reset();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

void TestPreparedScreen::madeOnlyWhileActive()
{
    QFETCH(bool, stepped);
    useController(stepped);
    views::PreparedScreen prepared;
    prepared.setSource(screenUrl(QStringLiteral("Next.qml")));
    prepared.setView(m_harness->stack());
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QVERIFY(!prepared.isReady());
    QCOMPARE(prepared.take(), nullptr);

    QSignalSpy ready(&prepared, &views::PreparedScreen::readyChanged);
    prepared.setActive(true);
    // Not made inside the change that made the screen idle.
    QVERIFY(!prepared.isReady());
    QTRY_VERIFY(prepared.isReady());
    QCOMPARE(ready.size(), 1);
    auto *made = prepared.findChild<QQuickItem *>(QStringLiteral("next"));
    QVERIFY(made);
    // Made at the view's size, and not shown until it is pushed.
    QCOMPARE(made->size(), m_harness->stack()->size());
    QCOMPARE(made->findChild<QQuickItem *>(QStringLiteral("label"))->width(), m_harness->stack()->width());
    QCOMPARE(made->parentItem(), nullptr);

    // Going inactive keeps a ready screen for the next tap; no second one is made.
    prepared.setActive(false);
    prepared.setActive(true);
    QCoreApplication::processEvents();
    QVERIFY(prepared.isReady());
    QCOMPARE(prepared.findChildren<QQuickItem *>(QStringLiteral("next")).size(), 1);
}

void TestPreparedScreen::takenPushedFollowsAndGoes()
{
    QFETCH(bool, stepped);
    useController(stepped);
    auto prepared = std::make_unique<views::PreparedScreen>();
    prepared->setSource(screenUrl(QStringLiteral("Next.qml")));
    prepared->setView(m_harness->stack());
    prepared->setActive(true);
    QTRY_VERIFY(prepared->isReady());

    QPointer<QQuickItem> made = prepared->take();
    QVERIFY(made);
    QVERIFY(!prepared->isReady());
    QCOMPARE(prepared->take(), nullptr);
    // Pushed as a screen made from its file would be, with its record, above a root screen.
    m_harness->cover();
    QVariant pushed;
    const QVariantMap properties{{QStringLiteral("record"), QStringLiteral("Spain")}};
    QVERIFY(QMetaObject::invokeMethod(m_harness->window(), "open", Q_RETURN_ARG(QVariant, pushed),
                                      Q_ARG(QVariant, QVariant::fromValue(made.data())), Q_ARG(QVariant, properties)));
    QCOMPARE(m_harness->current(), made.data());
    QCOMPARE(made->property("record").toString(), QStringLiteral("Spain"));
    QCOMPARE(made->parentItem(), m_harness->stack());
    QVERIFY(made->isVisible());

    // The one that made it may go first; the pushed screen still fills the view.
    prepared.reset();
    m_harness->window()->resize(400, 600);
    QTRY_COMPARE(m_harness->stack()->size(), QSizeF(400, 600));
    QCOMPARE(made->size(), QSizeF(400, 600));

    m_harness->back();
    QCOMPARE(m_harness->depth(), 1);
    QTRY_VERIFY(!made);
}

void TestPreparedScreen::inactiveStopsIncubation()
{
    useController(true);
    QQmlIncubationController *controller = qmlEngine(m_harness->window())->incubationController();
    views::PreparedScreen prepared;
    prepared.setSource(screenUrl(QStringLiteral("Big.qml")));
    prepared.setView(m_harness->stack());
    prepared.setActive(true);
    // Catch the incubation under way: its steps come from the window's timer, between events.
    // The component is compiled on a loader thread first, which a busy machine makes slow: the
    // bound only keeps a broken build from hanging here.
    QDeadlineTimer guard(120000);
    while (controller->incubatingObjectCount() == 0 && !prepared.isReady() && !guard.hasExpired())
        QCoreApplication::processEvents();
    QVERIFY(!prepared.isReady());
    QCOMPARE(controller->incubatingObjectCount(), 1);
    prepared.setActive(false);
    QCOMPARE(controller->incubatingObjectCount(), 0);
    QCoreApplication::processEvents();
    QVERIFY(!prepared.isReady());
    QCOMPARE(prepared.findChildren<QQuickItem *>(QStringLiteral("next")).size(), 0);

    // Idle again: made anew.
    prepared.setActive(true);
    QTRY_VERIFY_WITH_TIMEOUT(prepared.isReady(), 120000);
}

void TestPreparedScreen::brokenSourceGivesNothing()
{
    views::PreparedScreen prepared;
    prepared.setSource(screenUrl(QStringLiteral("Broken.qml")));
    prepared.setView(m_harness->stack());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^PreparedScreen: .*Broken\\.qml")));
    prepared.setActive(true);
    QTRY_VERIFY(!prepared.isReady() && prepared.findChildren<QQmlComponent *>().size() == 1
                && !prepared.findChild<QQmlComponent *>()->isLoading());
    QCoreApplication::processEvents();
    QVERIFY(!prepared.isReady());
    QCOMPARE(prepared.take(), nullptr);
}

void TestPreparedScreen::browsingScreensPushWhatTheyMade_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("withCountry");
    QTest::addColumn<QString>("next");
    QTest::newRow("Countries makes Sites") << QStringLiteral("Countries") << false << QStringLiteral("Sites");
    QTest::newRow("Sites makes LatestInfo") << QStringLiteral("Sites") << true << QStringLiteral("LatestInfo");
}

void TestPreparedScreen::browsingScreensPushWhatTheyMade()
{
    QFETCH(QString, screen);
    QFETCH(bool, withCountry);
    QFETCH(QString, next);
    useController(true);
    const CountryTree t = CountriesProxy::Countries();
    QQuickItem *first = m_harness->open(screen, withCountry ? QVariant::fromValue(t->at(0)) : QVariant());
    auto *prepared = first->findChild<views::PreparedScreen *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(prepared);
    // Nothing is made while the list waits for its fill.
    QVERIFY(!prepared->isActive());
    QTRY_VERIFY(prepared->isReady());
    QPointer<QQuickItem> made = prepared->findChild<QQuickItem *>(next);
    QVERIFY(made);

    // A tap on the second row pushes the screen made ahead, with that row's record.
    QMetaObject::invokeMethod(first, "choose", Q_ARG(QVariant, 1));
    QTRY_COMPARE(m_harness->depth(), 2);
    QCOMPARE(m_harness->current(), made.data());
    QCOMPARE(made->size(), m_harness->stack()->size());
    const QVariant record = made->property("record");
    if (next == QLatin1String("Sites")) {
        QCOMPARE(CurrentProxy::CountryIndex(), 1);
        QCOMPARE(qvariant_cast<CountriesPtr>(record), t->at(1));
        QTRY_COMPARE(ScreenHarness::item(made, QStringLiteral("sitesList"))->property("count").toInt(),
                     int(t->at(1)->sites()->size()));
    } else {
        QCOMPARE(CurrentProxy::SiteIndex(), 1);
        QCOMPARE(qvariant_cast<SitesPtr>(record), t->at(0)->sites()->at(1));
    }
    // Covered, it makes nothing; back on top and idle, it makes the next one; the pushed one is gone.
    QVERIFY(!prepared->isActive());
    m_harness->back();
    QTRY_VERIFY(!made);
    QTRY_VERIFY(prepared->isReady());
}

int main(int argc, char **argv)
{
    TestHome home;
    QGuiApplication app(argc, argv);
    TestPreparedScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_preparedscreen.moc"

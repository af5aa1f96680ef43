// Loads every QML file of the Tarvelo module offscreen and fails on any warning it causes.
#include "shell/UiTestEnvironment.h"

#include <QDirIterator>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {
QStringList g_messages;
QtMessageHandler g_previous = nullptr;

void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_messages << message;
    if (g_previous)
        g_previous(type, context, message);
}
} // namespace

class TestQmlWarnings : public QObject
{
    Q_OBJECT

public:
    explicit TestQmlWarnings(UiTestEnvironment &) {}

private slots:
    void initTestCase() { g_previous = qInstallMessageHandler(collect); }
    void cleanupTestCase() { qInstallMessageHandler(g_previous); }

    void loadsWithoutWarnings_data()
    {
        QTest::addColumn<QString>("url");
        QDirIterator it(QStringLiteral(":/Tarvelo"), {QStringLiteral("*.qml")}, QDir::Files,
                        QDirIterator::Subdirectories);
        QStringList files;
        while (it.hasNext())
            files << it.next();
        files.sort();
        QVERIFY(files.contains(QStringLiteral(":/Tarvelo/Main.qml")));
        // The login dialog's web view needs a display; the login screen's tests load it under Xvfb.
        files.removeAll(QStringLiteral(":/Tarvelo/components/LoginWebView.qml"));
        for (const QString &f : files)
            QTest::newRow(qPrintable(f.mid(10))) << QStringLiteral("qrc") + f;
    }
    void loadsWithoutWarnings()
    {
        QFETCH(QString, url);
        g_messages.clear();
        {
            QQmlEngine engine;
            QQmlComponent component(&engine, QUrl(url));
            QVERIFY2(component.isReady(), qPrintable(component.errorString()));
            QQuickWindow window;
            window.resize(320, 480);
            std::unique_ptr<QObject> object(component.create());
            QVERIFY2(object, qPrintable(component.errorString()));
            if (auto *item = qobject_cast<QQuickItem *>(object.get())) {
                item->setParentItem(window.contentItem());
                item->setSize(QSizeF(320, 480));
                window.show();
            }
            // Timers and deferred work of the first moments (the 50 ms fills, image loads).
            QTest::qWait(300);
        }
        QVERIFY2(g_messages.isEmpty(), qPrintable(g_messages.join('\n')));
    }
};

TARVELO_UI_TEST_MAIN(TestQmlWarnings)
#include "tst_qmlwarnings.moc"

#pragma once

#include "core/TestHome.h"

#include <QByteArray>
#include <QDir>
#include <QtWebView/QtWebView>

// The temporary home of TestHome (offline store, log, standard paths) plus what a UI test of
// the whole app needs before the application object exists: no configuration file of the
// user's, a runtime folder of its own and the Basic controls style.
class UiTestEnvironment : public TestHome
{
public:
    UiTestEnvironment()
    {
        qputenv("XDG_RUNTIME_DIR", path().toLocal8Bit());
        qputenv("TARVELO_CONFIG", QDir(path()).filePath("none.conf").toLocal8Bit());
        qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
        QDir().mkpath(dataDir());
    }
};

// QTEST_MAIN with the environment prepared first, and the web view's back-end before the
// application object, as the app's main() does.
#define TARVELO_UI_TEST_MAIN(TestClass)                                                         \
    int main(int argc, char **argv)                                                             \
    {                                                                                           \
        UiTestEnvironment environment;                                                          \
        QtWebView::initialize();                                                                \
        QGuiApplication app(argc, argv);                                                        \
        TestClass test(environment);                                                            \
        return QTest::qExec(&test, argc, argv);                                                 \
    }

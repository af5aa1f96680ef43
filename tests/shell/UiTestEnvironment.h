#pragma once

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

// Points the app's offline store, its log and its configuration at a temporary folder before
// the application object exists, so a UI test never touches the user's own data.
class UiTestEnvironment
{
public:
    UiTestEnvironment()
    {
        m_home.setAutoRemove(true);
        qputenv("HOME", m_home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", QDir(m_home.path()).filePath(".config").toLocal8Bit());
        qputenv("XDG_DATA_HOME", QDir(m_home.path()).filePath(".local/share").toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", m_home.path().toLocal8Bit());
        qputenv("TARVELO_DATA_DIR", QDir(m_home.path()).filePath("data").toLocal8Bit());
        qputenv("TARVELO_CONFIG", QDir(m_home.path()).filePath("none.conf").toLocal8Bit());
        qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
        QDir().mkpath(QDir(m_home.path()).filePath("data"));
    }
    [[nodiscard]] QString path() const { return m_home.path(); }
    [[nodiscard]] QString dataDir() const { return QDir(m_home.path()).filePath("data"); }

private:
    QTemporaryDir m_home;
};

// QTEST_MAIN with the environment prepared first.
#define TARVELO_UI_TEST_MAIN(TestClass)                                                         \
    int main(int argc, char **argv)                                                             \
    {                                                                                           \
        UiTestEnvironment environment;                                                          \
        QGuiApplication app(argc, argv);                                                        \
        TestClass test(environment);                                                            \
        return QTest::qExec(&test, argc, argv);                                                 \
    }

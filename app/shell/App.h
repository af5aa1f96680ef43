#pragma once

#include "views/DisplayProfile.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace shell {

// The display profile that the shell publishes to every screen (QML singleton "App"), plus the
// touch input mode. One per QML engine, made from the runtime facts chosen before the engine.
class App : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double curDensity READ curDensity CONSTANT)
    Q_PROPERTY(double appDPI READ appDPI CONSTANT)
    Q_PROPERTY(double curScaleFactor READ curScaleFactor CONSTANT)
    // undefined when the scale factor has no density folder
    Q_PROPERTY(QVariant densityDependentDir READ densityDependentDir CONSTANT)
    Q_PROPERTY(QString device READ device CONSTANT)
    Q_PROPERTY(QString platformVersion READ platformVersion CONSTANT)
    // The app's size in layout units at initialisation (the window's initial size).
    Q_PROPERTY(int initialWidth READ initialWidth CONSTANT)
    Q_PROPERTY(int initialHeight READ initialHeight CONSTANT)
    // "gesture" once the shell (or the map screen) switched to gesture recognition, else "touchPoint".
    Q_PROPERTY(QString inputMode READ inputMode WRITE setInputMode NOTIFY inputModeChanged)

public:
    explicit App(const views::DisplayProfile &profile, QObject *parent = nullptr);

    // Runtime facts for the App objects of engines made from now on.
    static void setRuntimeFacts(const views::RuntimeFacts &facts);
    [[nodiscard]] static views::RuntimeFacts runtimeFacts();
    static App *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    [[nodiscard]] const views::DisplayProfile &profile() const { return m_profile; }
    [[nodiscard]] double curDensity() const { return m_profile.curDensity(); }
    [[nodiscard]] double appDPI() const { return m_profile.appDPI(); }
    [[nodiscard]] double curScaleFactor() const { return m_profile.curScaleFactor(); }
    [[nodiscard]] QVariant densityDependentDir() const;
    [[nodiscard]] QString device() const { return m_profile.device(); }
    [[nodiscard]] QString platformVersion() const { return m_profile.facts().platformVersion; }
    [[nodiscard]] int initialWidth() const { return m_profile.facts().size.width(); }
    [[nodiscard]] int initialHeight() const { return m_profile.facts().size.height(); }
    [[nodiscard]] QString inputMode() const { return m_inputMode; }
    void setInputMode(const QString &mode);

    // The layout set of the display profile: "320", "240", "tablet" or "phone". With
    // playbookIsTablet a "playbook" device takes the tablet set, otherwise the phone set.
    Q_INVOKABLE QString layoutSet(bool playbookIsTablet) const;
    // Puts the on-screen keyboard away.
    Q_INVOKABLE void hideInputPanel() const;

signals:
    void inputModeChanged();

private:
    views::DisplayProfile m_profile;
    QString m_inputMode = QStringLiteral("touchPoint");
};

} // namespace shell

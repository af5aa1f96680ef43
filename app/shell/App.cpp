/*
 * Hands the runtime facts chosen at startup to the QML singleton. The facts wait in one
 * process-wide slot, and create() computes a display profile from whatever it holds at that
 * moment. Storing facts later leaves existing objects unchanged, so they must be set before the
 * engine first asks for the singleton.
 */
#include "shell/App.h"

#include "shell/Typefaces.h"

#include <QGuiApplication>
#include <QInputMethod>

namespace shell {

namespace {
views::RuntimeFacts &pendingFacts()
{
    static views::RuntimeFacts facts;
    return facts;
}
} // namespace

App::App(const views::DisplayProfile &profile, QObject *parent) : QObject(parent), m_profile(profile) {}

void App::setRuntimeFacts(const views::RuntimeFacts &facts) { pendingFacts() = facts; }

views::RuntimeFacts App::runtimeFacts() { return pendingFacts(); }

App *App::create(QQmlEngine *, QJSEngine *)
{
    // The screens' texts and the art pieces need the embedded typefaces in every engine.
    Typefaces::install();
    return new App(views::DisplayProfile::compute(pendingFacts())); // the engine owns it
}

QVariant App::densityDependentDir() const
{
    // Only a null string becomes an invalid QVariant, which QML sees as undefined; an empty but
    // non-null one stays a string.
    const QString &dir = m_profile.densityDependentDir();
    return dir.isNull() ? QVariant() : QVariant(dir);
}

void App::setInputMode(const QString &mode)
{
    if (mode == m_inputMode)
        return;
    m_inputMode = mode;
    emit inputModeChanged();
}

QString App::layoutSet(bool playbookIsTablet) const
{
    return views::DisplayProfile::layoutSetName(m_profile.layoutSet(
        playbookIsTablet ? views::TabletRule::TabletOrPlaybook : views::TabletRule::TabletOnly));
}

void App::hideInputPanel() const
{
    QGuiApplication::inputMethod()->hide();
}

} // namespace shell

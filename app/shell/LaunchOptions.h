#pragma once

#include "views/DisplayProfile.h"

#include <QString>
#include <QStringList>

class QScreen;

namespace shell {

// The app's own command-line options: the runtime facts a desktop build can set to emulate any
// device (--dpi, --app-dpi, --size WxH, --device, --platform-version).
class LaunchOptions
{
public:
    // Parses the arguments (the first is the program). Options of other parts (--config FILE)
    // are accepted and skipped. On a mistake error() says what is wrong.
    [[nodiscard]] static LaunchOptions parse(const QStringList &arguments);

    [[nodiscard]] const views::RuntimeFacts &facts() const { return m_facts; }
    [[nodiscard]] bool helpRequested() const { return m_help; }
    [[nodiscard]] const QString &error() const { return m_error; }

    [[nodiscard]] static QString usage();
    // The runtime's version text as the platform gives it: a three-letter platform code
    // ("AND" on Android) followed by the system version.
    [[nodiscard]] static QString platformVersionText();
    // Device shorthands: the size in layout units of a typical phone, tablet or playbook.
    [[nodiscard]] static bool deviceSize(const QString &device, QSize *size);
    // The facts of a real device screen (mobile builds): its DPI class and available size.
    [[nodiscard]] static views::RuntimeFacts fromScreen(const QScreen *screen);

private:
    views::RuntimeFacts m_facts;
    QString m_error;
    bool m_help = false;
};

} // namespace shell

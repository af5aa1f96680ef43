#include "shell/LaunchOptions.h"

#include <QScreen>
#include <QSysInfo>

#include <array>
#include <cmath>

namespace shell {

namespace {

bool parseDpi(const QString &text, double *out)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v <= 0 || v > 10000)
        return false;
    *out = v;
    return true;
}

bool parseSize(const QString &text, QSize *out)
{
    const QStringList parts = text.split(QLatin1Char('x'));
    if (parts.size() != 2)
        return false;
    bool okW = false, okH = false;
    const int w = parts[0].toInt(&okW);
    const int h = parts[1].toInt(&okH);
    if (!okW || !okH || w <= 0 || h <= 0 || w > 20000 || h > 20000)
        return false;
    *out = QSize(w, h);
    return true;
}

} // namespace

bool LaunchOptions::deviceSize(const QString &device, QSize *size)
{
    if (device == QLatin1String("phone"))
        *size = QSize(320, 480);
    else if (device == QLatin1String("tablet"))
        *size = QSize(768, 1024);
    else if (device == QLatin1String("playbook"))
        *size = QSize(600, 1024);
    else
        return false;
    return true;
}

QString LaunchOptions::platformVersionText()
{
#if defined(Q_OS_ANDROID)
    const char *code = "AND";
#elif defined(Q_OS_IOS)
    const char *code = "IOS";
#elif defined(Q_OS_MACOS)
    const char *code = "MAC";
#elif defined(Q_OS_WIN)
    const char *code = "WIN";
#else
    const char *code = "LNX";
#endif
    return QString::fromLatin1(code) + QLatin1Char(' ') + QSysInfo::productVersion();
}

views::RuntimeFacts LaunchOptions::fromScreen(const QScreen *screen)
{
    views::RuntimeFacts f;
    f.platformVersion = platformVersionText();
    if (!screen)
        return f;
    // The DPI class nearest to the panel's density, as mobile runtimes report it.
    static constexpr std::array<double, 6> classes{120, 160, 240, 320, 480, 640};
    const double dpi = screen->physicalDotsPerInch();
    double best = 160;
    for (double c : classes)
        if (std::abs(c - dpi) < std::abs(best - dpi))
            best = c;
    f.runtimeDpi = best;
    f.applicationDpi = best; // the app takes the device's DPI
    f.size = screen->availableGeometry().size();
    return f;
}

LaunchOptions LaunchOptions::parse(const QStringList &arguments)
{
    LaunchOptions o;
    o.m_facts.platformVersion = platformVersionText();
    bool appDpiGiven = false, sizeGiven = false;
    QString device;

    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString name = arguments[i];
        QString value;
        bool hasValue = false;
        const qsizetype eq = name.indexOf(QLatin1Char('='));
        if (name.startsWith(QLatin1String("--")) && eq > 0) {
            value = name.mid(eq + 1);
            name = name.left(eq);
            hasValue = true;
        }
        const auto takeValue = [&]() -> bool {
            if (hasValue)
                return true;
            if (i + 1 >= arguments.size()) {
                o.m_error = QStringLiteral("%1 needs a value").arg(name);
                return false;
            }
            value = arguments[++i];
            return true;
        };

        if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
            o.m_help = true;
        } else if (name == QLatin1String("--dpi")) {
            if (!takeValue())
                return o;
            if (!parseDpi(value, &o.m_facts.runtimeDpi)) {
                o.m_error = QStringLiteral("--dpi wants a positive number, not \"%1\"").arg(value);
                return o;
            }
        } else if (name == QLatin1String("--app-dpi")) {
            if (!takeValue())
                return o;
            if (!parseDpi(value, &o.m_facts.applicationDpi)) {
                o.m_error = QStringLiteral("--app-dpi wants a positive number, not \"%1\"").arg(value);
                return o;
            }
            appDpiGiven = true;
        } else if (name == QLatin1String("--size")) {
            if (!takeValue())
                return o;
            if (!parseSize(value, &o.m_facts.size)) {
                o.m_error = QStringLiteral("--size wants WIDTHxHEIGHT, not \"%1\"").arg(value);
                return o;
            }
            sizeGiven = true;
        } else if (name == QLatin1String("--device")) {
            if (!takeValue())
                return o;
            QSize s;
            if (!deviceSize(value, &s)) {
                o.m_error = QStringLiteral("--device wants phone, tablet or playbook, not \"%1\"").arg(value);
                return o;
            }
            device = value;
        } else if (name == QLatin1String("--platform-version")) {
            if (!takeValue())
                return o;
            o.m_facts.platformVersion = value;
        } else if (name == QLatin1String("--config")) {
            if (!takeValue())
                return o;
        } else {
            o.m_error = QStringLiteral("unknown option \"%1\"").arg(name);
            return o;
        }
    }
    // An explicit size wins over the device shorthand, whatever their order.
    if (!sizeGiven && !device.isEmpty())
        (void)deviceSize(device, &o.m_facts.size);
    // Unless told otherwise the app lays itself out for the device's own DPI.
    if (!appDpiGiven)
        o.m_facts.applicationDpi = o.m_facts.runtimeDpi;
    return o;
}

QString LaunchOptions::usage()
{
    return QStringLiteral(
        "Usage: tarvelo [options]\n"
        "  --config FILE            configuration file (INI)\n"
        "  --device phone|tablet|playbook\n"
        "                           emulate a device of that size (320x480, 768x1024, 600x1024)\n"
        "  --size WxH               the app's size in layout units (default 320x480)\n"
        "  --dpi N                  runtime DPI (default 160)\n"
        "  --app-dpi N              application DPI (default: the runtime DPI)\n"
        "  --platform-version TEXT  the runtime's version text (Android's begins with \"AND\")\n");
}

} // namespace shell

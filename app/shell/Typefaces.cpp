/*
 * Registers two embedded font files with Qt and remembers the family name each one really carries.
 * Until install() has run, the getters return the style names themselves.
 */
#include "shell/Typefaces.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace shell {

namespace {
struct Families {
    QString myriadPro = QStringLiteral("Myriad Pro");
    QString lottaScript = QStringLiteral("Lotta Script");
};

Families &families()
{
    static Families f;
    return f;
}

// A font that cannot be loaded leaves its style name in use, without an error.
QString registerFont(const QString &resource, const QString &styleName)
{
    const int id = QFontDatabase::addApplicationFont(resource);
    const QStringList found = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    if (found.isEmpty())
        return styleName; // falls back to the platform's choice for that name
    // Text that asks for the style name now gets the embedded family when no font of that name is
    // installed.
    QFont::insertSubstitution(styleName, found.first());
    return found.first();
}
} // namespace

void Typefaces::install()
{
    static bool done = false;
    if (done)
        return;
    // Set before registering, so a failed font is not tried again.
    done = true;
    families().myriadPro = registerFont(QStringLiteral(":/Tarvelo/assets/fonts/OpenSans-Regular.ttf"),
                                        QStringLiteral("Myriad Pro"));
    families().lottaScript = registerFont(QStringLiteral(":/Tarvelo/assets/fonts/DancingScript-Regular.otf"),
                                          QStringLiteral("Lotta Script"));
}

QString Typefaces::myriadProFamily() { return families().myriadPro; }
QString Typefaces::lottaScriptFamily() { return families().lottaScript; }

} // namespace shell

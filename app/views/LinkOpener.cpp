#include "views/LinkOpener.h"

#include <QDebug>
#include <QDesktopServices>

namespace views {

namespace {

class PlatformLinkOpener : public LinkOpener
{
protected:
    void open(const QUrl &address) override
    {
        // Whether the platform found a browser is its own affair: the screen shows nothing.
        QDesktopServices::openUrl(address);
    }
};

PlatformLinkOpener s_platform;
LinkOpener *s_current = &s_platform;

} // namespace

QUrl LinkOpener::webAddress(const QString &address)
{
    // Strict parsing: an address with blanks or stray characters is not mended into another one.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return {};
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return {};
    if (url.host().isEmpty())
        return {};
    return url;
}

bool LinkOpener::openWebAddress(const QString &address)
{
    const QUrl url = webAddress(address);
    if (url.isEmpty()) {
        qDebug("tarvelo: an address that is not an http or https web address was not opened");
        return false;
    }
    s_current->open(url);
    return true;
}

void LinkOpener::install(LinkOpener *opener)
{
    s_current = opener ? opener : &s_platform;
}

} // namespace views

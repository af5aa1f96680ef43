#pragma once

#include <QString>
#include <QUrl>

namespace views {

// Opens web addresses outside the app, in the platform's browser. Addresses come from the
// server, so only http and https addresses with a host are opened: a file, script or another
// app's scheme is refused and nothing happens. Tests put a recorder in the platform's place.
class LinkOpener
{
public:
    virtual ~LinkOpener() = default;

    // The address as an http or https URL with a host, or an empty URL when it is refused.
    [[nodiscard]] static QUrl webAddress(const QString &address);
    // Hands the address to the opener in place when webAddress accepts it; returns whether it did.
    static bool openWebAddress(const QString &address);
    // Puts `opener` in the platform's place (it stays owned by the caller); nullptr puts the
    // platform's back.
    static void install(LinkOpener *opener);

protected:
    virtual void open(const QUrl &address) = 0;
};

} // namespace views

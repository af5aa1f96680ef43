#pragma once

#include "core/StoreProxyTestAccess.h"
#include "views/LinkOpener.h"

#include <QList>
#include <QUrl>

namespace storefixture {

// Takes the platform's place while it lives and records what it was asked to open.
class RecordingLinkOpener : public views::LinkOpener
{
public:
    RecordingLinkOpener() { install(this); }
    ~RecordingLinkOpener() override { install(nullptr); }
    RecordingLinkOpener(const RecordingLinkOpener &) = delete;
    RecordingLinkOpener &operator=(const RecordingLinkOpener &) = delete;

    QList<QUrl> opened;

protected:
    void open(const QUrl &address) override { opened << address; }
};

inline void store(valueObjects::StoreItemList items)
{
    model::proxy::StoreProxyTestAccess::receive(std::move(items));
}

// An item as the server sends it: every field a text.
inline valueObjects::StoreItem item(const char *title, const char *link, const char *image1, const char *image2,
                                    const char *dvd, const char *book, const char *pack)
{
    valueObjects::StoreItem i;
    i.title = title;
    i.description = "About it";
    i.link = link;
    i.image1 = image1;
    i.image2 = image2;
    i.dvd = dvd;
    i.book = book;
    i.pack = pack;
    return i;
}

} // namespace storefixture

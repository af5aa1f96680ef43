#include "views/StoreItemRule.h"

#include "views/PictureFileRule.h"

namespace views {

using valueObjects::Text;

QString StoreItemRow::target(StoreKind kind) const
{
    const StoreKindGroup &g = group(kind);
    return g.ownLink.isEmpty() ? link : g.ownLink;
}

StorePictureSlot StoreItemRule::picture(const Text &field, const QUrl &picturesFolder)
{
    const QString value = field.toString();
    const QLatin1String prefix(PicturePrefix);
    if (value.isEmpty() || value == prefix)
        return {};
    // The documented form is the folder followed by a file name; a bare file name means the same.
    const QString name = value.startsWith(prefix) ? value.mid(prefix.size()) : value;
    const QUrl source = PictureFileRule::pictureUrl(picturesFolder, Text(name));
    if (source.isEmpty() || !PictureFileRule::pictureExists(source))
        return {true, {}};
    return {true, source};
}

StoreKindGroup StoreItemRule::kind(const Text &field)
{
    if (field.isAbsent() || field.utf8() == "false")
        return {};
    if (field.utf8() == "true")
        return {true, {}};
    return {true, field.toString()};
}

StoreItemRow StoreItemRule::row(const valueObjects::StoreItem &item, const QUrl &picturesFolder)
{
    StoreItemRow r;
    // Absent texts show as empty ones.
    r.title = item.title.toString();
    r.description = item.description.toString();
    r.link = item.link.toString();
    r.image1 = picture(item.image1, picturesFolder);
    r.image2 = picture(item.image2, picturesFolder);
    r.kinds = {kind(item.dvd), kind(item.book), kind(item.pack)};
    return r;
}

std::optional<StoreKind> StoreItemRule::kindNamed(QStringView name)
{
    if (name == u"dvd")
        return StoreKind::Dvd;
    if (name == u"book")
        return StoreKind::Book;
    if (name == u"pack")
        return StoreKind::Pack;
    return std::nullopt;
}

} // namespace views

#include "Countries.h"

#include "JsonValueText.h"

#include "Sites.h"

namespace valueObjects {

namespace {
QVariant textVariant(const Text &t) { return t.toVariant(); }
template <class P> QVariant listVariant(const P &p) { return p ? QVariant::fromValue(p) : QVariant(); }
} // namespace

_Super_Countries::_Super_Countries() = default;
_Super_Countries::~_Super_Countries() = default;

void _Super_Countries::setSite(Text value)
{
    if (assign(m_site, std::move(value), "site", textVariant))
        fieldAssigned(0);
}

void _Super_Countries::setComments(TextListPtr list)
{
    if (assign(m_comments, std::move(list), "comments", listVariant<TextListPtr>))
        fieldAssigned(1);
}

void _Super_Countries::setComments(std::vector<Text> items) { setComments(TextList::create(std::move(items))); }

void _Super_Countries::setSessionStatus(Text value)
{
    if (assign(m_sessionStatus, std::move(value), "sessionStatus", textVariant))
        fieldAssigned(2);
}

void _Super_Countries::setSites(SitesListPtr list)
{
    if (assign(m_sites, std::move(list), "sites", listVariant<SitesListPtr>))
        fieldAssigned(3);
}

void _Super_Countries::setSites(std::vector<SitesPtr> items) { setSites(SitesList::create(std::move(items))); }

void _Super_Countries::setIndex(Text value)
{
    if (assign(m_index, std::move(value), "index", textVariant))
        fieldAssigned(4);
}

void _Super_Countries::setMapURL(Text value)
{
    if (assign(m_mapURL, std::move(value), "mapURL", textVariant))
        fieldAssigned(5);
}

void _Super_Countries::set_explicitType(Text value)
{
    if (assign(m_explicitType, std::move(value), "_explicitType", textVariant))
        fieldAssigned(6);
}

void _Super_Countries::setCountry(Text value)
{
    if (assign(m_country, std::move(value), "country", textVariant))
        fieldAssigned(7);
}

_CountriesEntityMetadata &_Super_Countries::metadata()
{
    if (!m_metadata)
        m_metadata = std::make_unique<_CountriesEntityMetadata>(*this);
    return *m_metadata;
}

bool _Super_Countries::isValid() { return metadata().isValid(); }

QStringList _Super_Countries::validationFailureMessages() { return metadata().validationFailureMessages(); }

void _Super_Countries::fieldAssigned(std::size_t index)
{
    if (m_metadata)
        m_metadata->fieldAssigned(index);
}

std::span<const FieldDescriptor<_Super_Countries>> _Super_Countries::fieldTable()
{
    using R = _Super_Countries;
    static const FieldDescriptor<R> table[] = {
        {"site", FieldKind::Text, nullptr,
         [](const R &r) { return r.site().isAbsent(); },
         [](const R &r) { return r.site().toVariant(); },
         [](R &r, const QVariant &v) { r.setSite(v.isNull() ? Text() : Text(v.toString())); return QString(); }},
        {"comments", FieldKind::TextList, "String",
         [](const R &r) { return !r.comments(); },
         [](const R &r) { return listVariant(r.comments()); },
         [](R &r, const QVariant &v) {
             TextListPtr list;
             QString error = listFromVariant<Text>(v, "comments", list);
             if (error.isEmpty())
                 r.setComments(std::move(list));
             return error;
         }},
        {"sessionStatus", FieldKind::Text, nullptr,
         [](const R &r) { return r.sessionStatus().isAbsent(); },
         [](const R &r) { return r.sessionStatus().toVariant(); },
         [](R &r, const QVariant &v) { r.setSessionStatus(v.isNull() ? Text() : Text(v.toString())); return QString(); }},
        {"sites", FieldKind::RecordList, "valueObjects.Sites",
         [](const R &r) { return !r.sites(); },
         [](const R &r) { return listVariant(r.sites()); },
         [](R &r, const QVariant &v) {
             SitesListPtr list;
             QString error = listFromVariant<SitesPtr>(v, "sites", list);
             if (error.isEmpty())
                 r.setSites(std::move(list));
             return error;
         }},
        {"index", FieldKind::Text, nullptr,
         [](const R &r) { return r.index().isAbsent(); },
         [](const R &r) { return r.index().toVariant(); },
         [](R &r, const QVariant &v) { r.setIndex(v.isNull() ? Text() : Text(v.toString())); return QString(); }},
        {"mapURL", FieldKind::Text, nullptr,
         [](const R &r) { return r.mapURL().isAbsent(); },
         [](const R &r) { return r.mapURL().toVariant(); },
         [](R &r, const QVariant &v) { r.setMapURL(v.isNull() ? Text() : Text(v.toString())); return QString(); }},
        {"_explicitType", FieldKind::Text, nullptr,
         [](const R &r) { return r._explicitType().isAbsent(); },
         [](const R &r) { return r._explicitType().toVariant(); },
         [](R &r, const QVariant &v) { r.set_explicitType(v.isNull() ? Text() : Text(v.toString())); return QString(); }},
        {"country", FieldKind::Text, nullptr,
         [](const R &r) { return r.country().isAbsent(); },
         [](const R &r) { return r.country().toVariant(); },
         [](R &r, const QVariant &v) { r.setCountry(v.isNull() ? Text() : Text(v.toString())); return QString(); }},
    };
    return table;
}

} // namespace valueObjects

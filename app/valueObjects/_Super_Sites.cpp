#include "Sites.h"

#include "JsonValueText.h"

#include "Comments.h"

namespace valueObjects {

namespace {
QVariant textVariant(const Text &t) { return t.toVariant(); }
template <class P> QVariant listVariant(const P &p) { return p ? QVariant::fromValue(p) : QVariant(); }
} // namespace

_Super_Sites::_Super_Sites() = default;
_Super_Sites::~_Super_Sites() = default;

void _Super_Sites::setSessionStatus(Text value)
{
    if (assign(m_sessionStatus, std::move(value), "sessionStatus", textVariant))
        fieldAssigned(0);
}

void _Super_Sites::setSite(Text value)
{
    if (assign(m_site, std::move(value), "site", textVariant))
        fieldAssigned(1);
}

void _Super_Sites::setIndex(Text value)
{
    if (assign(m_index, std::move(value), "index", textVariant))
        fieldAssigned(2);
}

void _Super_Sites::setLocation(Text value)
{
    if (assign(m_location, std::move(value), "location", textVariant))
        fieldAssigned(3);
}

void _Super_Sites::setDescription(Text value)
{
    if (assign(m_description, std::move(value), "description", textVariant))
        fieldAssigned(4);
}

void _Super_Sites::setMapURL(Text value)
{
    if (assign(m_mapURL, std::move(value), "mapURL", textVariant))
        fieldAssigned(5);
}

void _Super_Sites::set_explicitType(Text value)
{
    if (assign(m_explicitType, std::move(value), "_explicitType", textVariant))
        fieldAssigned(6);
}

QVariant _Super_Sites::date() const { return JsonValueText::toVariant(m_dateJson); }

void _Super_Sites::setDate(const QVariant &value) { setDateJson(JsonValueText::fromVariant(value)); }

void _Super_Sites::setDateJson(Text json)
{
    if (assign(m_dateJson, std::move(json), "date", JsonValueText::toVariant))
        fieldAssigned(7);
}

void _Super_Sites::setComments(CommentsListPtr list)
{
    if (assign(m_comments, std::move(list), "comments", listVariant<CommentsListPtr>))
        fieldAssigned(8);
}

void _Super_Sites::setComments(std::vector<CommentsPtr> items) { setComments(CommentsList::create(std::move(items))); }

void _Super_Sites::setCountry(Text value)
{
    if (assign(m_country, std::move(value), "country", textVariant))
        fieldAssigned(9);
}

void _Super_Sites::setObservations(Text value)
{
    if (assign(m_observations, std::move(value), "observations", textVariant))
        fieldAssigned(10);
}

_SitesEntityMetadata &_Super_Sites::metadata()
{
    if (!m_metadata)
        m_metadata = std::make_unique<_SitesEntityMetadata>(*this);
    return *m_metadata;
}

bool _Super_Sites::isValid() { return metadata().isValid(); }

QStringList _Super_Sites::validationFailureMessages() { return metadata().validationFailureMessages(); }

void _Super_Sites::fieldAssigned(std::size_t index)
{
    if (m_metadata)
        m_metadata->fieldAssigned(index);
}

std::span<const FieldDescriptor<_Super_Sites>> _Super_Sites::fieldTable()
{
    using R = _Super_Sites;
    static const FieldDescriptor<R> table[] = {
        {"sessionStatus", FieldKind::Text, nullptr,
         [](const R &r) { return r.sessionStatus().isAbsent(); },
         [](const R &r) { return r.sessionStatus().toVariant(); },
         [](R &r, const QVariant &v) { r.setSessionStatus(v.isNull() ? Text() : Text(v.toString())); return QString(); }},
        {"site", FieldKind::Text, nullptr,
         [](const R &r) { return r.site().isAbsent(); },
         [](const R &r) { return r.site().toVariant(); },
         [](R &r, const QVariant &v) { r.setSite(v.isNull() ? Text() : Text(v.toString())); return QString(); }},
        {"index", FieldKind::Text, nullptr,
         [](const R &r) { return r.index().isAbsent(); },
         [](const R &r) { return r.index().toVariant(); },
         [](R &r, const QVariant &v) { r.setIndex(v.isNull() ? Text() : Text(v.toString())); return QString(); }},
        {"location", FieldKind::Text, nullptr,
         [](const R &r) { return r.location().isAbsent(); },
         [](const R &r) { return r.location().toVariant(); },
         [](R &r, const QVariant &v) { r.setLocation(v.isNull() ? Text() : Text(v.toString())); return QString(); }},
        {"description", FieldKind::Text, nullptr,
         [](const R &r) { return r.description().isAbsent(); },
         [](const R &r) { return r.description().toVariant(); },
         [](R &r, const QVariant &v) { r.setDescription(v.isNull() ? Text() : Text(v.toString())); return QString(); }},
        {"mapURL", FieldKind::Text, nullptr,
         [](const R &r) { return r.mapURL().isAbsent(); },
         [](const R &r) { return r.mapURL().toVariant(); },
         [](R &r, const QVariant &v) { r.setMapURL(v.isNull() ? Text() : Text(v.toString())); return QString(); }},
        {"_explicitType", FieldKind::Text, nullptr,
         [](const R &r) { return r._explicitType().isAbsent(); },
         [](const R &r) { return r._explicitType().toVariant(); },
         [](R &r, const QVariant &v) { r.set_explicitType(v.isNull() ? Text() : Text(v.toString())); return QString(); }},
        {"date", FieldKind::Untyped, nullptr,
         [](const R &r) { return r.dateJson().isAbsent(); },
         [](const R &r) { return r.date(); },
         [](R &r, const QVariant &v) { r.setDate(v); return QString(); }},
        {"comments", FieldKind::RecordList, "valueObjects.Comments",
         [](const R &r) { return !r.comments(); },
         [](const R &r) { return listVariant(r.comments()); },
         [](R &r, const QVariant &v) {
             CommentsListPtr list;
             QString error = listFromVariant<CommentsPtr>(v, "comments", list);
             if (error.isEmpty())
                 r.setComments(std::move(list));
             return error;
         }},
        {"country", FieldKind::Text, nullptr,
         [](const R &r) { return r.country().isAbsent(); },
         [](const R &r) { return r.country().toVariant(); },
         [](R &r, const QVariant &v) { r.setCountry(v.isNull() ? Text() : Text(v.toString())); return QString(); }},
        {"observations", FieldKind::Text, nullptr,
         [](const R &r) { return r.observations().isAbsent(); },
         [](const R &r) { return r.observations().toVariant(); },
         [](R &r, const QVariant &v) { r.setObservations(v.isNull() ? Text() : Text(v.toString())); return QString(); }},
    };
    return table;
}

} // namespace valueObjects

#include "SetSightingReturn.h"

#include "JsonValueText.h"


namespace valueObjects {

namespace {
QVariant textVariant(const Text &t) { return t.toVariant(); }
template <class P> QVariant listVariant(const P &p) { return p ? QVariant::fromValue(p) : QVariant(); }
} // namespace

_Super_SetSightingReturn::_Super_SetSightingReturn() = default;
_Super_SetSightingReturn::~_Super_SetSightingReturn() = default;

void _Super_SetSightingReturn::setSessionStatus(Text value)
{
    if (assign(m_sessionStatus, std::move(value), "sessionStatus", textVariant))
        fieldAssigned(0);
}

void _Super_SetSightingReturn::setSite(Text value)
{
    if (assign(m_site, std::move(value), "site", textVariant))
        fieldAssigned(1);
}

void _Super_SetSightingReturn::setIndex(Text value)
{
    if (assign(m_index, std::move(value), "index", textVariant))
        fieldAssigned(2);
}

void _Super_SetSightingReturn::setMapURL(Text value)
{
    if (assign(m_mapURL, std::move(value), "mapURL", textVariant))
        fieldAssigned(3);
}

void _Super_SetSightingReturn::set_explicitType(Text value)
{
    if (assign(m_explicitType, std::move(value), "_explicitType", textVariant))
        fieldAssigned(4);
}

void _Super_SetSightingReturn::setComments(TextListPtr list)
{
    if (assign(m_comments, std::move(list), "comments", listVariant<TextListPtr>))
        fieldAssigned(5);
}

void _Super_SetSightingReturn::setComments(std::vector<Text> items) { setComments(TextList::create(std::move(items))); }

_SetSightingReturnEntityMetadata &_Super_SetSightingReturn::metadata()
{
    if (!m_metadata)
        m_metadata = std::make_unique<_SetSightingReturnEntityMetadata>(*this);
    return *m_metadata;
}

bool _Super_SetSightingReturn::isValid() { return metadata().isValid(); }

QStringList _Super_SetSightingReturn::validationFailureMessages() { return metadata().validationFailureMessages(); }

void _Super_SetSightingReturn::fieldAssigned(std::size_t index)
{
    if (m_metadata)
        m_metadata->fieldAssigned(index);
}

std::span<const FieldDescriptor<_Super_SetSightingReturn>> _Super_SetSightingReturn::fieldTable()
{
    using R = _Super_SetSightingReturn;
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
        {"mapURL", FieldKind::Text, nullptr,
         [](const R &r) { return r.mapURL().isAbsent(); },
         [](const R &r) { return r.mapURL().toVariant(); },
         [](R &r, const QVariant &v) { r.setMapURL(v.isNull() ? Text() : Text(v.toString())); return QString(); }},
        {"_explicitType", FieldKind::Text, nullptr,
         [](const R &r) { return r._explicitType().isAbsent(); },
         [](const R &r) { return r._explicitType().toVariant(); },
         [](R &r, const QVariant &v) { r.set_explicitType(v.isNull() ? Text() : Text(v.toString())); return QString(); }},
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
    };
    return table;
}

} // namespace valueObjects

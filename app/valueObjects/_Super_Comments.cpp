#include "Comments.h"

#include "JsonValueText.h"


namespace valueObjects {

namespace {
QVariant textVariant(const Text &t) { return t.toVariant(); }
template <class P> QVariant listVariant(const P &p) { return p ? QVariant::fromValue(p) : QVariant(); }
} // namespace

_Super_Comments::_Super_Comments() = default;
_Super_Comments::~_Super_Comments() = default;

void _Super_Comments::setSessionStatus(Text value)
{
    if (assign(m_sessionStatus, std::move(value), "sessionStatus", textVariant))
        fieldAssigned(0);
}

void _Super_Comments::setSite(Text value)
{
    if (assign(m_site, std::move(value), "site", textVariant))
        fieldAssigned(1);
}

void _Super_Comments::setAuthor(Text value)
{
    if (assign(m_author, std::move(value), "author", textVariant))
        fieldAssigned(2);
}

void _Super_Comments::setIndex(Text value)
{
    if (assign(m_index, std::move(value), "index", textVariant))
        fieldAssigned(3);
}

void _Super_Comments::set_explicitType(Text value)
{
    if (assign(m_explicitType, std::move(value), "_explicitType", textVariant))
        fieldAssigned(4);
}

void _Super_Comments::setComment(Text value)
{
    if (assign(m_comment, std::move(value), "comment", textVariant))
        fieldAssigned(5);
}

void _Super_Comments::setDate(Text value)
{
    if (assign(m_date, std::move(value), "date", textVariant))
        fieldAssigned(6);
}

_CommentsEntityMetadata &_Super_Comments::metadata()
{
    if (!m_metadata)
        m_metadata = std::make_unique<_CommentsEntityMetadata>(*this);
    return *m_metadata;
}

bool _Super_Comments::isValid() { return metadata().isValid(); }

QStringList _Super_Comments::validationFailureMessages() { return metadata().validationFailureMessages(); }

void _Super_Comments::fieldAssigned(std::size_t index)
{
    if (m_metadata)
        m_metadata->fieldAssigned(index);
}

std::span<const FieldDescriptor<_Super_Comments>> _Super_Comments::fieldTable()
{
    using R = _Super_Comments;
    static const FieldDescriptor<R> table[] = {
        {"sessionStatus", FieldKind::Text, nullptr,
         [](const R &r) { return r.sessionStatus().isAbsent(); },
         [](const R &r) { return r.sessionStatus().toVariant(); },
         [](R &r, const QVariant &v) { r.setSessionStatus(v.isNull() ? Text() : Text(v.toString())); return QString(); }},
        {"site", FieldKind::Text, nullptr,
         [](const R &r) { return r.site().isAbsent(); },
         [](const R &r) { return r.site().toVariant(); },
         [](R &r, const QVariant &v) { r.setSite(v.isNull() ? Text() : Text(v.toString())); return QString(); }},
        {"author", FieldKind::Text, nullptr,
         [](const R &r) { return r.author().isAbsent(); },
         [](const R &r) { return r.author().toVariant(); },
         [](R &r, const QVariant &v) { r.setAuthor(v.isNull() ? Text() : Text(v.toString())); return QString(); }},
        {"index", FieldKind::Text, nullptr,
         [](const R &r) { return r.index().isAbsent(); },
         [](const R &r) { return r.index().toVariant(); },
         [](R &r, const QVariant &v) { r.setIndex(v.isNull() ? Text() : Text(v.toString())); return QString(); }},
        {"_explicitType", FieldKind::Text, nullptr,
         [](const R &r) { return r._explicitType().isAbsent(); },
         [](const R &r) { return r._explicitType().toVariant(); },
         [](R &r, const QVariant &v) { r.set_explicitType(v.isNull() ? Text() : Text(v.toString())); return QString(); }},
        {"comment", FieldKind::Text, nullptr,
         [](const R &r) { return r.comment().isAbsent(); },
         [](const R &r) { return r.comment().toVariant(); },
         [](R &r, const QVariant &v) { r.setComment(v.isNull() ? Text() : Text(v.toString())); return QString(); }},
        {"date", FieldKind::Text, nullptr,
         [](const R &r) { return r.date().isAbsent(); },
         [](const R &r) { return r.date().toVariant(); },
         [](R &r, const QVariant &v) { r.setDate(v.isNull() ? Text() : Text(v.toString())); return QString(); }},
    };
    return table;
}

} // namespace valueObjects

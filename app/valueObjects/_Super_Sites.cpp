#include "valueObjects/Sites.h"

#include "valueObjects/Comments.h"
#include "valueObjects/JsonValueText.h"

namespace valueObjects {

_Super_Sites::_Super_Sites() = default;
_Super_Sites::~_Super_Sites() = default;

QVariant _Super_Sites::date() const { return JsonValueText::toVariant(m_dateJson); }

void _Super_Sites::setDate(const QVariant &value) { setDateJson(JsonValueText::fromVariant(value)); }

void _Super_Sites::setDateJson(Text json) { update(m_dateJson, std::move(json), "date", 7, JsonValueText::toVariant); }

// The fields in declared order.
std::span<const FieldDescriptor<_Super_Sites>> _Super_Sites::fieldTable()
{
    using R = _Super_Sites;
    static const FieldDescriptor<R> table[] = {
        textField<R, &R::sessionStatus, &R::setSessionStatus>("sessionStatus"),
        textField<R, &R::site, &R::setSite>("site"),
        textField<R, &R::index, &R::setIndex>("index"),
        textField<R, &R::location, &R::setLocation>("location"),
        textField<R, &R::description, &R::setDescription>("description"),
        textField<R, &R::mapURL, &R::setMapURL>("mapURL"),
        textField<R, &R::_explicitType, &R::set_explicitType>("_explicitType"),
        {"date", FieldKind::Untyped, nullptr,
         [](const R &r) { return r.dateJson().isAbsent(); },
         [](const R &r) { return r.date(); },
         [](R &r, const QVariant &v, const char *) {
             r.setDate(v);
             return QString();
         }},
        listField<R, CommentsPtr, &R::comments, &R::setComments>("comments", "valueObjects.Comments"),
        textField<R, &R::country, &R::setCountry>("country"),
        textField<R, &R::observations, &R::setObservations>("observations"),
    };
    return table;
}

} // namespace valueObjects

#include "valueObjects/Countries.h"

#include "valueObjects/Sites.h"

namespace valueObjects {

_Super_Countries::_Super_Countries() = default;
_Super_Countries::~_Super_Countries() = default;

// The fields in declared order.
std::span<const FieldDescriptor<_Super_Countries>> _Super_Countries::fieldTable()
{
    using R = _Super_Countries;
    static const FieldDescriptor<R> table[] = {
        textField<R, &R::site, &R::setSite>("site"),
        listField<R, Text, &R::comments, &R::setComments>("comments", "String"),
        textField<R, &R::sessionStatus, &R::setSessionStatus>("sessionStatus"),
        listField<R, SitesPtr, &R::sites, &R::setSites>("sites", "valueObjects.Sites"),
        textField<R, &R::index, &R::setIndex>("index"),
        textField<R, &R::mapURL, &R::setMapURL>("mapURL"),
        textField<R, &R::_explicitType, &R::set_explicitType>("_explicitType"),
        textField<R, &R::country, &R::setCountry>("country"),
    };
    return table;
}

} // namespace valueObjects

#include "valueObjects/SetSightingReturn.h"


namespace valueObjects {

_Super_SetSightingReturn::_Super_SetSightingReturn() = default;
_Super_SetSightingReturn::~_Super_SetSightingReturn() = default;

// The fields in declared order.
std::span<const FieldDescriptor<_Super_SetSightingReturn>> _Super_SetSightingReturn::fieldTable()
{
    using R = _Super_SetSightingReturn;
    static const FieldDescriptor<R> table[] = {
        textField<R, &R::sessionStatus, &R::setSessionStatus>("sessionStatus"),
        textField<R, &R::site, &R::setSite>("site"),
        textField<R, &R::index, &R::setIndex>("index"),
        textField<R, &R::mapURL, &R::setMapURL>("mapURL"),
        textField<R, &R::_explicitType, &R::set_explicitType>("_explicitType"),
        listField<R, Text, &R::comments, &R::setComments>("comments", "String"),
    };
    return table;
}

} // namespace valueObjects

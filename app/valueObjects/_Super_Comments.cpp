#include "valueObjects/Comments.h"


namespace valueObjects {

_Super_Comments::_Super_Comments() = default;
_Super_Comments::~_Super_Comments() = default;

// The fields in declared order.
std::span<const FieldDescriptor<_Super_Comments>> _Super_Comments::fieldTable()
{
    using R = _Super_Comments;
    static const FieldDescriptor<R> table[] = {
        textField<R, &R::sessionStatus, &R::setSessionStatus>("sessionStatus"),
        textField<R, &R::site, &R::setSite>("site"),
        textField<R, &R::author, &R::setAuthor>("author"),
        textField<R, &R::index, &R::setIndex>("index"),
        textField<R, &R::_explicitType, &R::set_explicitType>("_explicitType"),
        textField<R, &R::comment, &R::setComment>("comment"),
        textField<R, &R::date, &R::setDate>("date"),
    };
    return table;
}

} // namespace valueObjects

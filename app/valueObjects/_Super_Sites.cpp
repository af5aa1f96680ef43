#include "valueObjects/Sites.h"

#include "valueObjects/Comments.h"

namespace valueObjects {

_Super_Sites::_Super_Sites() = default;
_Super_Sites::~_Super_Sites() = default;

} // namespace valueObjects

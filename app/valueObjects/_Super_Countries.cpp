#include "valueObjects/Countries.h"

#include "valueObjects/Sites.h"

namespace valueObjects {

_Super_Countries::_Super_Countries() = default;
_Super_Countries::~_Super_Countries() = default;

} // namespace valueObjects

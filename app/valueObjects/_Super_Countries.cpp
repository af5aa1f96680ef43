#include "Countries.h"

#include "Sites.h"

namespace valueObjects {

_Super_Countries::_Super_Countries() = default;
_Super_Countries::~_Super_Countries() = default;

} // namespace valueObjects

#include "valueObjects/SetSightingReturn.h"

namespace valueObjects {

_Super_SetSightingReturn::_Super_SetSightingReturn() = default;
_Super_SetSightingReturn::~_Super_SetSightingReturn() = default;

} // namespace valueObjects

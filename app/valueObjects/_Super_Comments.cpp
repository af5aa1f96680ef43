#include "valueObjects/Comments.h"

namespace valueObjects {

_Super_Comments::_Super_Comments() = default;
_Super_Comments::~_Super_Comments() = default;

} // namespace valueObjects

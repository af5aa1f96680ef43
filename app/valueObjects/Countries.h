#pragma once

#include "valueObjects/_Super_Countries.h"

namespace valueObjects {

// One country with its birding sites.
class Countries final : public _Super_Countries
{
};

} // namespace valueObjects

#pragma once

#include "valueObjects/_Super_Sites.h"

namespace valueObjects {

// One birding site with its latest sighting comments.
class Sites final : public _Super_Sites
{
};

} // namespace valueObjects

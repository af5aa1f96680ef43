#pragma once

#include "valueObjects/_Super_SetSightingReturn.h"

namespace valueObjects {

// An element of the answer of the setSightings operation.
class SetSightingReturn final : public _Super_SetSightingReturn
{
};

} // namespace valueObjects

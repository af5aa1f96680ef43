#pragma once

#include "valueObjects/_Super_Comments.h"

namespace valueObjects {

// One sighting comment.
class Comments final : public _Super_Comments
{
};

} // namespace valueObjects

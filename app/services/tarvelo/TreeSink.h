#pragma once

#include "services/tarvelo/TreeIntakeResult.h"

#include <string_view>

namespace services::tarvelo {

// Takes the bytes of one /countries answer in as they arrive and tells what they became. The
// service feeds it in order from its background thread; the app's offline store provides it.
class TreeSink
{
public:
    virtual ~TreeSink() = default;

    // The answer's bytes as they came (still encoded). False once the answer is refused.
    virtual bool feed(std::string_view bytes) = 0;
    // The answer has ended.
    [[nodiscard]] virtual TreeIntakeResult finish() = 0;
};

} // namespace services::tarvelo

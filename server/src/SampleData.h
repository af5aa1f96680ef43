#pragma once

#include "BirdingStore.h"

namespace tarvelo::server {

// The sample birding data built into the server: seven countries with real sites,
// sighting comments and store items.
class SampleData
{
public:
    // Fills the store when it holds no content yet (accounts do not count) and returns
    // true; leaves a store with any content untouched and returns false.
    [[nodiscard]] static bool loadIntoEmpty(BirdingStore &store);
    // The whole sample, numbered 1, 2, 3, ... per table in the order written.
    [[nodiscard]] static BirdingContent content();
};

} // namespace tarvelo::server

#pragma once

#include "BirdingStore.h"

namespace tarvelo::server {


// Sizes of a generated data set: countries, sites per country, comments per site.
struct GeneratedSize
{
    int countries = 10;
    int sitesPerCountry = 100;
    int commentsPerSite = 100;
};

// Fills an empty database with a large made-up tree of realistic text lengths, for
// measuring the server; the sample store items are added too.
class DataGenerator
{
public:
    // The made-up tree with the sample store items, numbered from 1 in each table.
    [[nodiscard]] static BirdingContent generate(const GeneratedSize &size);
};

} // namespace tarvelo::server

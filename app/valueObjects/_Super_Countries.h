#pragma once

#include "valueObjects/RecordFields.h"

namespace valueObjects {

class _CountriesEntityMetadata;

// The fields of Countries records in declared order, by kind (see RecordFields.h).
#define TARVELO_COUNTRIES_FIELDS(TEXT, UNTYPED, OPTIONAL_NUMBER, TEXT_LIST, RECORD_LIST) \
    TEXT(site, Site)                   \
    TEXT_LIST(comments, Comments)      \
    TEXT(sessionStatus, SessionStatus) \
    RECORD_LIST(sites, Sites, Sites)   \
    TEXT(index, Index)                 \
    TEXT(mapURL, MapURL)               \
    TEXT(_explicitType, _explicitType) \
    TEXT(country, Country)

// Fields and behaviour of the Countries record; Countries derives from it and adds nothing.
class _Super_Countries : public Record<_Super_Countries, _CountriesEntityMetadata>
{
public:
    static constexpr const char *EntityName = "Countries";

    _Super_Countries();
    ~_Super_Countries();

    TARVELO_RECORD_FIELDS(_Super_Countries, TARVELO_COUNTRIES_FIELDS)
};

// Describes the fields of Countries records and works out their validity on demand.
class _CountriesEntityMetadata : public EntityMetadata<_Super_Countries>
{
public:
    using EntityMetadata::EntityMetadata;
};

} // namespace valueObjects

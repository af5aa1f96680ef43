#pragma once

#include "valueObjects/RecordFields.h"

namespace valueObjects {

class _SitesEntityMetadata;

// The fields of Sites records in declared order, by kind (see RecordFields.h).
#define TARVELO_SITES_FIELDS(TEXT, UNTYPED, OPTIONAL_NUMBER, TEXT_LIST, RECORD_LIST) \
    TEXT(sessionStatus, SessionStatus)        \
    TEXT(site, Site)                          \
    TEXT(index, Index)                        \
    TEXT(location, Location)                  \
    TEXT(description, Description)            \
    TEXT(mapURL, MapURL)                      \
    TEXT(_explicitType, _explicitType)        \
    UNTYPED(date, Date)                       \
    RECORD_LIST(comments, Comments, Comments) \
    TEXT(country, Country)                    \
    TEXT(observations, Observations)          \
    /* The position in WGS 84 degrees. */     \
    OPTIONAL_NUMBER(latitude, Latitude)       \
    OPTIONAL_NUMBER(longitude, Longitude)

// Fields and behaviour of the Sites record; Sites derives from it and adds nothing.
class _Super_Sites : public Record<_Super_Sites, _SitesEntityMetadata>
{
public:
    static constexpr const char *EntityName = "Sites";

    _Super_Sites();
    ~_Super_Sites();

    TARVELO_RECORD_FIELDS(_Super_Sites, TARVELO_SITES_FIELDS)
};

// Describes the fields of Sites records and works out their validity on demand.
class _SitesEntityMetadata : public EntityMetadata<_Super_Sites>
{
public:
    using EntityMetadata::EntityMetadata;
};

} // namespace valueObjects

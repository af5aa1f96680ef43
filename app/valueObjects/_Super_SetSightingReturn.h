#pragma once

#include "valueObjects/RecordFields.h"

namespace valueObjects {

class _SetSightingReturnEntityMetadata;

// The fields of SetSightingReturn records in declared order, by kind (see RecordFields.h).
#define TARVELO_SET_SIGHTING_RETURN_FIELDS(TEXT, UNTYPED, OPTIONAL_NUMBER, TEXT_LIST, RECORD_LIST) \
    TEXT(sessionStatus, SessionStatus) \
    TEXT(site, Site)                   \
    TEXT(index, Index)                 \
    TEXT(mapURL, MapURL)               \
    TEXT(_explicitType, _explicitType) \
    TEXT_LIST(comments, Comments)

// Fields and behaviour of the SetSightingReturn record; SetSightingReturn derives from it and adds nothing.
class _Super_SetSightingReturn : public Record<_Super_SetSightingReturn, _SetSightingReturnEntityMetadata>
{
public:
    static constexpr const char *EntityName = "SetSightingReturn";

    _Super_SetSightingReturn();
    ~_Super_SetSightingReturn();

    TARVELO_RECORD_FIELDS(_Super_SetSightingReturn, TARVELO_SET_SIGHTING_RETURN_FIELDS)
};

// Describes the fields of SetSightingReturn records and works out their validity on demand.
class _SetSightingReturnEntityMetadata : public EntityMetadata<_Super_SetSightingReturn>
{
public:
    using EntityMetadata::EntityMetadata;
};

} // namespace valueObjects

#pragma once

#include "valueObjects/RecordFields.h"

namespace valueObjects {

class _CommentsEntityMetadata;

// The fields of Comments records in declared order, by kind (see RecordFields.h).
#define TARVELO_COMMENTS_FIELDS(TEXT, UNTYPED, OPTIONAL_NUMBER, TEXT_LIST, RECORD_LIST) \
    TEXT(sessionStatus, SessionStatus) \
    TEXT(site, Site)                   \
    TEXT(author, Author)               \
    TEXT(index, Index)                 \
    TEXT(_explicitType, _explicitType) \
    TEXT(comment, Comment)             \
    TEXT(date, Date)

// Fields and behaviour of the Comments record; Comments derives from it and adds nothing.
class _Super_Comments : public Record<_Super_Comments, _CommentsEntityMetadata>
{
public:
    static constexpr const char *EntityName = "Comments";

    _Super_Comments();
    ~_Super_Comments();

    TARVELO_RECORD_FIELDS(_Super_Comments, TARVELO_COMMENTS_FIELDS)
};

// Describes the fields of Comments records and works out their validity on demand.
class _CommentsEntityMetadata : public EntityMetadata<_Super_Comments>
{
public:
    using EntityMetadata::EntityMetadata;
};

} // namespace valueObjects

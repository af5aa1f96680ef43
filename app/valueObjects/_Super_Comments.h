#pragma once

#include "EntityMetadata.h"
#include "RecordBase.h"
#include "RecordTypes.h"

#include <memory>
#include <vector>

namespace valueObjects {

class _CommentsEntityMetadata;

// Fields and behaviour of the Comments record; Comments derives from it and adds nothing.
class _Super_Comments : public RecordBase
{
public:
    static constexpr const char *EntityName = "Comments";

    _Super_Comments();
    ~_Super_Comments();

    [[nodiscard]] const Text &sessionStatus() const { return m_sessionStatus; }
    void setSessionStatus(Text value);
    [[nodiscard]] const Text &site() const { return m_site; }
    void setSite(Text value);
    [[nodiscard]] const Text &author() const { return m_author; }
    void setAuthor(Text value);
    [[nodiscard]] const Text &index() const { return m_index; }
    void setIndex(Text value);
    [[nodiscard]] const Text &_explicitType() const { return m_explicitType; }
    void set_explicitType(Text value);
    [[nodiscard]] const Text &comment() const { return m_comment; }
    void setComment(Text value);
    [[nodiscard]] const Text &date() const { return m_date; }
    void setDate(Text value);

    // The metadata companion, made when first asked for.
    [[nodiscard]] _CommentsEntityMetadata &metadata();
    [[nodiscard]] bool isValid();
    [[nodiscard]] QStringList validationFailureMessages();

    [[nodiscard]] static std::span<const FieldDescriptor<_Super_Comments>> fieldTable();

private:
    void fieldAssigned(std::size_t index);

    Text m_sessionStatus;
    Text m_site;
    Text m_author;
    Text m_index;
    Text m_explicitType;
    Text m_comment;
    Text m_date;
    std::unique_ptr<_CommentsEntityMetadata> m_metadata;
};

// Describes the fields of Comments records and works out their validity on demand.
class _CommentsEntityMetadata : public EntityMetadata<_Super_Comments>
{
public:
    using EntityMetadata::EntityMetadata;
};

} // namespace valueObjects

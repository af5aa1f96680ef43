#pragma once

#include "valueObjects/EntityMetadata.h"
#include "valueObjects/RecordTypes.h"

#include <span>
#include <vector>

namespace valueObjects {

class _CommentsEntityMetadata;

// Fields and behaviour of the Comments record; Comments derives from it and adds nothing.
class _Super_Comments : public Record<_Super_Comments, _CommentsEntityMetadata>
{
public:
    static constexpr const char *EntityName = "Comments";

    _Super_Comments();
    ~_Super_Comments();

    [[nodiscard]] const Text &sessionStatus() const { return m_sessionStatus; }
    void setSessionStatus(Text value) { updateText(m_sessionStatus, std::move(value), "sessionStatus", 0); }
    [[nodiscard]] const Text &site() const { return m_site; }
    void setSite(Text value) { updateText(m_site, std::move(value), "site", 1); }
    [[nodiscard]] const Text &author() const { return m_author; }
    void setAuthor(Text value) { updateText(m_author, std::move(value), "author", 2); }
    [[nodiscard]] const Text &index() const { return m_index; }
    void setIndex(Text value) { updateText(m_index, std::move(value), "index", 3); }
    [[nodiscard]] const Text &_explicitType() const { return m_explicitType; }
    void set_explicitType(Text value) { updateText(m_explicitType, std::move(value), "_explicitType", 4); }
    [[nodiscard]] const Text &comment() const { return m_comment; }
    void setComment(Text value) { updateText(m_comment, std::move(value), "comment", 5); }
    [[nodiscard]] const Text &date() const { return m_date; }
    void setDate(Text value) { updateText(m_date, std::move(value), "date", 6); }

    [[nodiscard]] static std::span<const FieldDescriptor<_Super_Comments>> fieldTable();

    // Every text field in place, without change notices (for the decoder, before anyone
    // else sees the record).
    template <class Visit>
    void forEachText(Visit &&visit)
    {
        visit(m_sessionStatus);
        visit(m_site);
        visit(m_author);
        visit(m_index);
        visit(m_explicitType);
        visit(m_comment);
        visit(m_date);
    }

private:
    Text m_sessionStatus;
    Text m_site;
    Text m_author;
    Text m_index;
    Text m_explicitType;
    Text m_comment;
    Text m_date;
};

// Describes the fields of Comments records and works out their validity on demand.
class _CommentsEntityMetadata : public EntityMetadata<_Super_Comments>
{
public:
    using EntityMetadata::EntityMetadata;
};

} // namespace valueObjects
